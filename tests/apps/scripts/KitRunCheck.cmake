# Runs one level headless from an empty data folder and checks what the kit stored:
#   cmake -DPROGRAM=newgame -DDATA_DIR=... -DKEYS=resources/Settings/AdKeysNewGame.json -P KitRunCheck.cmake
# The preference store must hold the kit's record ("totalPlayTime", then "levelIndex" 1),
# and the outbox the start, the session start, the level end (and the level loop right
# after it when that level closed the table's first pass), engagement events only in
# between, and no other event.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${DATA_DIR}")
file(MAKE_DIRECTORY "${DATA_DIR}")
execute_process(COMMAND "${PROGRAM}" --headless --bot --levels 1 --data-dir "${DATA_DIR}"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 800)
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "exit code ${code}, expected 0\nstderr:\n${err}")
endif()

function(fail what)
  message(FATAL_ERROR "${what}\nstderr of the run:\n${err}")
endfunction()

# The kit's record in the preference store.
file(READ "${DATA_DIR}/preferences.json" preferences)
string(JSON record ERROR_VARIABLE missing GET "${preferences}" "Vantor.HyperCasual.CpiTestKit.SaveData")
if(NOT missing STREQUAL "NOTFOUND")
  fail("preferences.json holds no kit record: ${preferences}")
endif()
# CMake's JSON reader sorts members, so the order is checked on the text itself.
if(NOT record MATCHES "^{\"totalPlayTime\":[0-9][-+0-9.eE]*,\"levelIndex\":1}$")
  fail("the kit record is ${record}, expected totalPlayTime then levelIndex 1")
endif()

# The key set's tokens.
file(READ "${KEYS}" keys)
string(JSON appTokenKey GET "${keys}" adjustAppToken)
string(JSON sessionToken GET "${keys}" adjustSessionStartEventToken)
string(JSON levelEndToken GET "${keys}" adjustLevelEndEventToken)
string(JSON levelLoopToken GET "${keys}" adjustLevelLoopEventToken)
string(JSON engagementToken GET "${keys}" adjustEngagementEventToken)

# The outbox: one JSON object per line, read as one array so no line is split as a list.
set(outbox_file "${DATA_DIR}/attribution-outbox.jsonl")
if(NOT EXISTS "${outbox_file}")
  fail("no outbox at ${outbox_file}")
endif()
file(READ "${outbox_file}" outbox)
string(STRIP "${outbox}" outbox)
string(REPLACE "\n" "," packages "[${outbox}]")
string(JSON count LENGTH "${packages}")
if(count LESS 3)
  fail("the outbox holds ${count} packages:\n${outbox}")
endif()

string(JSON kind GET "${packages}" 0 kind)
string(JSON appToken GET "${packages}" 0 appToken)
string(JSON environment GET "${packages}" 0 environment)
if(NOT kind STREQUAL "start" OR NOT appToken STREQUAL appTokenKey OR NOT environment STREQUAL "production")
  string(JSON package GET "${packages}" 0)
  fail("the first package is ${package}, expected the start with the app token")
endif()

# Every event in order, engagement events left out.
set(events "")
math(EXPR last "${count} - 1")
foreach(i RANGE 1 ${last})
  string(JSON package GET "${packages}" ${i})
  string(JSON kind GET "${package}" kind)
  string(JSON token GET "${package}" token)
  if(NOT kind STREQUAL "event")
    fail("package ${i} is not an event: ${package}")
  endif()
  if(token STREQUAL sessionToken)
    string(APPEND events "session;")
  elseif(token STREQUAL levelEndToken)
    string(APPEND events "levelEnd;")
  elseif(token STREQUAL levelLoopToken)
    string(APPEND events "levelLoop;")
  elseif(NOT token STREQUAL engagementToken)
    fail("package ${i} is an event the kit must not send here: ${package}")
  endif()
endforeach()
if(NOT events STREQUAL "session;levelEnd;" AND NOT events STREQUAL "session;levelEnd;levelLoop;")
  fail("the outbox's events are ${events} expected session;levelEnd; and maybe levelLoop;\n${outbox}")
endif()
message(STATUS "kit run: ${record}; events ${events}")
