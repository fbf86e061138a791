# A recorded bot run replays with the same state at every level end; a changed input is caught.
add_test(NAME program.replay_verify_passes_the_same_run_and_names_the_level_a_changed_input_breaks
  COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:newgame>"
    "-DWORK=${CMAKE_CURRENT_BINARY_DIR}/program-data/replay-verify"
    -P "${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/ReplayVerifyCheck.cmake")
set_tests_properties(program.replay_verify_passes_the_same_run_and_names_the_level_a_changed_input_breaks
  PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen" TIMEOUT 600)

add_test(NAME program.verify_needs_a_replay
  COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:newgame>" "-DARGS=--headless;--verify" -DEXPECT_CODE=2
    "-DEXPECT_REGEX=--verify" -P "${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/RunAndCheck.cmake")
set_tests_properties(program.verify_needs_a_replay
  PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")
