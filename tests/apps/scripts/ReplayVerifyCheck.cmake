# Records 3 bot levels on a data folder that already has progress, replays the recording
# with --verify (exit 0, no data folder given: the replay must start from the recorded
# state), then changes one frame's clock reading inside the second level and expects
# exit 1 with an error naming level 2 and a frame.
#   cmake -DPROGRAM=newgame -DWORK=dir -P ReplayVerifyCheck.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(data "${WORK}/data")
set(recording "${WORK}/run.rec")

function(run expect_code)
  execute_process(COMMAND "${PROGRAM}" ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
    TIMEOUT 300)
  if(NOT code STREQUAL "${expect_code}")
    message(FATAL_ERROR "${ARGN}: exit code ${code}, expected ${expect_code}\nstderr:\n${err}")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Progress from an earlier run, so a replay on an empty folder would play other levels.
run(0 --headless --bot --levels 1 --data-dir "${data}")
run(0 --headless --bot --levels 3 --record "${recording}" --data-dir "${data}")
string(REGEX MATCHALL "Level [0-9]+ ended at frame [0-9]+, state hash [0-9a-f]+" recorded "${err}")
list(LENGTH recorded count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "the recorded run logged ${count} level-end hashes, expected 3:\n${err}")
endif()

run(0 --replay "${recording}" --verify)
string(REGEX MATCHALL "Level [0-9]+ ended at frame [0-9]+, state hash [0-9a-f]+" replayed "${err}")
if(NOT replayed STREQUAL recorded)
  message(FATAL_ERROR "the replay met other level ends:\n${replayed}\nrecorded:\n${recorded}")
endif()
if(NOT err MATCHES "Verified: all 3 level ends match the recording")
  message(FATAL_ERROR "the replay did not report its verification:\n${err}")
endif()

# A replay never runs on, or wipes, a player's folder.
run(2 --replay "${recording}" --data-dir "${data}")
if(NOT err MATCHES "--data-dir: .* holds files")
  message(FATAL_ERROR "a replay onto a used data folder was not refused:\n${err}")
endif()
run(2 --replay "${recording}" --reset)
if(NOT err MATCHES "--reset: a replay runs on a data folder of its own")
  message(FATAL_ERROR "--reset with a replay was not refused:\n${err}")
endif()

# One frame between the first and the second level end reads the clock a frame late.
list(GET recorded 0 first)
list(GET recorded 1 second)
string(REGEX REPLACE ".* frame ([0-9]+),.*" "\\1" firstFrame "${first}")
string(REGEX REPLACE ".* frame ([0-9]+),.*" "\\1" secondFrame "${second}")
math(EXPR changed "(${firstFrame} + ${secondFrame}) / 2")
math(EXPR following "${changed} + 1")
file(STRINGS "${recording}" lines)
list(GET lines ${changed} line)  # line 0 is the header, so line N is frame N
list(GET lines ${following} next)
string(JSON clock GET "${next}" t)
string(JSON line SET "${line}" t "${clock}")
string(REGEX REPLACE "[ \n]" "" line "${line}")  # one line, as the recorder writes it
list(REMOVE_AT lines ${changed})
list(INSERT lines ${changed} "${line}")
list(JOIN lines "\n" text)
file(WRITE "${WORK}/changed.rec" "${text}\n")

run(1 --replay "${WORK}/changed.rec" --verify)
if(NOT err MATCHES "error \\[Replay\\] Level 2 [^\n]*frame [0-9]+[^\n]*")
  message(FATAL_ERROR "the changed replay did not name level 2 and a frame:\n${err}")
endif()
message(STATUS "changed frame ${changed}: ${CMAKE_MATCH_0}")
