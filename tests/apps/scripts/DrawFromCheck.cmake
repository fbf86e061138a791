# A replay that draws only its last frames writes the same screenshot as one that draws every frame,
# also when it is asked to start drawing after the run's end (then only the screenshot's own frame is drawn).
#   cmake -DPROGRAM=... -DWORK=dir -P DrawFromCheck.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${PROGRAM} --headless --bot --seconds 1.5 --seed 3 --width 180 --height 320
    --data-dir ${WORK}/record-data --record ${WORK}/run.rec
  RESULT_VARIABLE code ERROR_VARIABLE err TIMEOUT 120)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the recording run failed with code ${code}\n${err}")
endif()

# name|extra options
set(cases "every-frame|" "last-frames|--draw-from 1.3" "past-the-end|--draw-from 100")
foreach(case ${cases})
  string(REGEX REPLACE "\\|.*" "" name "${case}")
  string(REGEX REPLACE "^[^|]*\\|" "" extra "${case}")
  separate_arguments(extra)
  execute_process(COMMAND ${PROGRAM} --replay ${WORK}/run.rec --data-dir ${WORK}/${name}-data
      --screenshot ${WORK}/${name}.png ${extra}
    RESULT_VARIABLE code ERROR_VARIABLE err TIMEOUT 120)
  if(NOT code EQUAL 0 OR NOT EXISTS "${WORK}/${name}.png")
    message(FATAL_ERROR "the replay \"${name}\" failed with code ${code}\n${err}")
  endif()
  file(SHA256 "${WORK}/${name}.png" hash_${name})
endforeach()
foreach(name last-frames past-the-end)
  if(NOT hash_${name} STREQUAL hash_every-frame)
    message(FATAL_ERROR "the replay \"${name}\" drew a different picture from the one drawing every frame "
      "(${WORK}/${name}.png, ${WORK}/every-frame.png)")
  endif()
endforeach()
