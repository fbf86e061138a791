# Runs 5 bot levels from an empty data folder, then newgame-report on it:
#   cmake -DPROGRAM=newgame -DREPORT=newgame-report -DDATA_DIR=... -P ReportCheck.cmake
# Both outboxes exist; the report gives 1 session, 5 level ends, the kit's stored play
# time, and the session's analytics events in order; --json parses.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${DATA_DIR}")
execute_process(COMMAND "${PROGRAM}" --headless --bot --levels 5 --data-dir "${DATA_DIR}"
  RESULT_VARIABLE code ERROR_VARIABLE err TIMEOUT 500)
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "the run's exit code is ${code}\n${err}")
endif()
foreach(outbox analytics-outbox.jsonl attribution-outbox.jsonl)
  if(NOT EXISTS "${DATA_DIR}/${outbox}")
    message(FATAL_ERROR "the run left no ${outbox}")
  endif()
endforeach()

# The kit's record, read straight from the preference store.
file(READ "${DATA_DIR}/preferences.json" preferences)
string(JSON record GET "${preferences}" "Vantor.HyperCasual.CpiTestKit.SaveData")
string(JSON recordPlayTime GET "${record}" totalPlayTime)

execute_process(COMMAND "${REPORT}" --data-dir "${DATA_DIR}" RESULT_VARIABLE code OUTPUT_VARIABLE text
  ERROR_VARIABLE err)
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "newgame-report exit code ${code}\n${text}${err}")
endif()
foreach(expected "Sessions +1\n" "Levels ended +5\n" "Installs \\(first opens\\) +1\n" "Gaps\n  none")
  if(NOT text MATCHES "${expected}")
    message(FATAL_ERROR "the report does not say '${expected}':\n${text}")
  endif()
endforeach()

execute_process(COMMAND "${REPORT}" --data-dir "${DATA_DIR}" --json RESULT_VARIABLE code OUTPUT_VARIABLE json)
string(JSON sessions ERROR_VARIABLE bad GET "${json}" sessions)
if(bad)
  message(FATAL_ERROR "--json does not parse (${bad}):\n${json}")
endif()
string(JSON levelsEnded GET "${json}" levelsEnded)
string(JSON total GET "${json}" playTime total)
if(NOT sessions EQUAL 1 OR NOT levelsEnded EQUAL 5)
  message(FATAL_ERROR "--json gives ${sessions} sessions and ${levelsEnded} level ends")
endif()
if(NOT total STREQUAL recordPlayTime)
  message(FATAL_ERROR "the report's play time ${total} is not the kit's stored ${recordPlayTime}")
endif()

# The session's events in the order they happened, each stored after the one before.
string(JSON count LENGTH "${json}" lastSession events)
math(EXPR last "${count} - 1")
set(names "")
set(previous 0)
foreach(i RANGE 0 ${last})
  string(JSON name GET "${json}" lastSession events ${i} event)
  string(JSON seq GET "${json}" lastSession events ${i} seq)
  if(NOT seq GREATER previous)
    message(FATAL_ERROR "event ${i} has sequence number ${seq} after ${previous}")
  endif()
  set(previous ${seq})
  string(APPEND names "${name};")
endforeach()
set(expected "^vt_first_open;vt_session_start;")
foreach(level RANGE 1 5)
  # A level the bot loses is started again, with no level end in between.
  string(APPEND expected "(level_start;)+level_end;")
endforeach()
# The run ends in the frame of the 5th level end, in which the next level may already start.
string(APPEND expected "(level_start;)?$")
if(NOT names MATCHES "${expected}")
  message(FATAL_ERROR "the session's events are ${names}\nexpected ${expected}")
endif()
message(STATUS "report: ${sessions} session, ${levelsEnded} level ends, play time ${total} s")
