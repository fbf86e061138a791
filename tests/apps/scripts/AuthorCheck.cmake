# Runs newgame-author on a copy of a prefab and checks the exit code and whether the copy changed:
#   cmake -DPROGRAM=newgame-author -DPREFAB=... -DWORK=dir "-DARGS=COMMAND;@FILE@;..." -DEXPECT_CODE=0
#         -DEXPECT_CHANGED=ON|OFF -P AuthorCheck.cmake
# @FILE@ in ARGS stands for the copy.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(name "${PREFAB}" NAME)
set(copy "${WORK}/${name}")
file(COPY_FILE "${PREFAB}" "${copy}")
string(REPLACE "@FILE@" "${copy}" args "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${args} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT code STREQUAL "${EXPECT_CODE}")
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECT_CODE}\nstdout:\n${out}\nstderr:\n${err}")
endif()
file(SHA256 "${PREFAB}" before)
file(SHA256 "${copy}" after)
if(EXPECT_CHANGED AND before STREQUAL after)
  message(FATAL_ERROR "the command succeeded but ${copy} was not rewritten\nstderr:\n${err}")
elseif(NOT EXPECT_CHANGED AND NOT before STREQUAL after)
  message(FATAL_ERROR "${copy} was changed although the command failed\nstderr:\n${err}")
endif()
