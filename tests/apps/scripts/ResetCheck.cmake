# Fills a data folder with the game's files and others, runs the game briefly with --reset, and checks
# that only the game's files were removed, and said so; with -DMISSING=ON the folder does not exist:
#   cmake -DPROGRAM=newgame -DDATA_DIR=... [-DMISSING=ON] -P ResetCheck.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${DATA_DIR}")
if(MISSING)
  execute_process(COMMAND "${PROGRAM}" --headless --reset --seconds 0.1 --data-dir "${DATA_DIR}"
    RESULT_VARIABLE code ERROR_VARIABLE err TIMEOUT 120)
  string(FIND "${err}" "info --reset: ${DATA_DIR} does not exist; nothing to remove" at)
  if(NOT code STREQUAL "0" OR at EQUAL -1)
    message(FATAL_ERROR "exit code ${code}, expected 0 and a line saying there is nothing to remove\nstderr:\n${err}")
  endif()
  return()
endif()
set(ours ngplaydata preferences.json attribution-outbox.jsonl attribution-outbox.1.jsonl analytics-outbox.jsonl
  ngplaydata.tmp4242-7)
# Names that only look like ours, and a folder named like an outbox.
set(theirs notes.txt preferences.json.bak attribution-outbox.jsonl.old attribution-outbox.2.jsonl ngplaydata.tmp)
foreach(name ${ours} ${theirs})
  file(WRITE "${DATA_DIR}/${name}" "left by an earlier run")
endforeach()
file(MAKE_DIRECTORY "${DATA_DIR}/saves-outbox.jsonl")
file(WRITE "${DATA_DIR}/saves-outbox.jsonl/inside" "kept")

execute_process(COMMAND "${PROGRAM}" --headless --reset --seconds 0.1 --data-dir "${DATA_DIR}"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "exit code ${code}, expected 0\nstderr:\n${err}")
endif()
string(REPLACE ";" ", " listed "analytics-outbox.jsonl;attribution-outbox.1.jsonl;attribution-outbox.jsonl;ngplaydata;ngplaydata.tmp4242-7;preferences.json")
string(FIND "${err}" "info --reset: removed ${listed} from ${DATA_DIR}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no line naming the removed files (${listed})\nstderr:\n${err}")
endif()
foreach(name ${ours})
  # The run itself writes some of them again: what is there now must be new.
  if(EXISTS "${DATA_DIR}/${name}")
    file(READ "${DATA_DIR}/${name}" text)
    if(text STREQUAL "left by an earlier run")
      message(FATAL_ERROR "${name} was not removed")
    endif()
  endif()
endforeach()
foreach(name ${theirs} saves-outbox.jsonl/inside)
  if(NOT EXISTS "${DATA_DIR}/${name}")
    message(FATAL_ERROR "${name} is not the game's, yet it was removed")
  endif()
endforeach()
# Started afresh: the first level is played from the default record.
string(FIND "${err}" "PlayData loaded - levelIndex: 0" fresh)
if(fresh EQUAL -1)
  message(FATAL_ERROR "the run did not start from the default progress\nstderr:\n${err}")
endif()
