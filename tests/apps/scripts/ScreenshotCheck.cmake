# Runs the game in a window for a moment and checks that it wrote a PNG screenshot.
#   cmake -DPROGRAM=... -DDATA=dir -DSHOT=file.png -P ScreenshotCheck.cmake
file(REMOVE "${SHOT}")
execute_process(COMMAND ${PROGRAM} --seconds 0.5 --data-dir ${DATA} --screenshot ${SHOT}
  RESULT_VARIABLE code ERROR_VARIABLE err TIMEOUT 120)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "exit code ${code}\n${err}")
endif()
if(NOT EXISTS "${SHOT}")
  message(FATAL_ERROR "no screenshot was written\n${err}")
endif()
file(READ "${SHOT}" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "the screenshot is not a PNG file (starts with ${signature})")
endif()
file(SIZE "${SHOT}" size)
if(size LESS 1000)
  message(FATAL_ERROR "the screenshot is suspiciously small (${size} bytes)")
endif()
