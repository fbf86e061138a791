# The game in a window (the offscreen video driver draws without a display).
add_test(NAME program.window_run_writes_a_screenshot
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame> -DDATA=${CMAKE_CURRENT_BINARY_DIR}/window-data
    -DSHOT=${CMAKE_CURRENT_BINARY_DIR}/window-shot.png -P ${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/ScreenshotCheck.cmake)
add_test(NAME program.screenshot_needs_a_window
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame> "-DARGS=--headless;--screenshot;x.png" -DEXPECT_CODE=2
    "-DEXPECT_REGEX=needs a window" -P ${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/RunAndCheck.cmake)
add_test(NAME program.window_takes_the_size_asked_for_in_pixels
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame> -DDATA=${CMAKE_CURRENT_BINARY_DIR}/window-size-data
    -DSHOT=${CMAKE_CURRENT_BINARY_DIR}/window-size-shot.png "-DARGS=--width;300;--height;700"
    -DEXPECT_WIDTH=300 -DEXPECT_HEIGHT=700 -P ${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/ScreenshotCheck.cmake)
add_test(NAME program.window_draws_without_smoothing_when_asked
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame> -DDATA=${CMAKE_CURRENT_BINARY_DIR}/window-rough-data
    -DSHOT=${CMAKE_CURRENT_BINARY_DIR}/window-rough-shot.png "-DARGS=--width;300;--height;700;--samples;1"
    -DEXPECT_WIDTH=300 -DEXPECT_HEIGHT=700 -P ${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/ScreenshotCheck.cmake)
# A recording opens the window before the scene loads (its header holds the window's size).
add_test(NAME program.recorded_window_run_takes_the_size_asked_for
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame> -DDATA=${CMAKE_CURRENT_BINARY_DIR}/window-record-data
    -DSHOT=${CMAKE_CURRENT_BINARY_DIR}/window-record-shot.png
    "-DARGS=--width;300;--height;700;--record;${CMAKE_CURRENT_BINARY_DIR}/window-record.rec"
    -DEXPECT_WIDTH=300 -DEXPECT_HEIGHT=700 -P ${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/ScreenshotCheck.cmake)
add_test(NAME program.replay_drawing_only_its_last_frames_shows_the_same_picture
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/window-draw-from
    -P ${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/DrawFromCheck.cmake)
add_test(NAME program.draw_from_needs_a_replay_with_a_screenshot
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame> "-DARGS=--headless;--seconds;1;--draw-from;0.5"
    -DEXPECT_CODE=2 "-DEXPECT_REGEX=--draw-from requires --replay" -P ${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/RunAndCheck.cmake)
set_tests_properties(program.window_run_writes_a_screenshot program.screenshot_needs_a_window
  program.replay_drawing_only_its_last_frames_shows_the_same_picture program.draw_from_needs_a_replay_with_a_screenshot
  program.window_takes_the_size_asked_for_in_pixels program.window_draws_without_smoothing_when_asked
  program.recorded_window_run_takes_the_size_asked_for
  PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")
