# The level loop as a player meets it: levels played in order, progress kept across runs.
set(level_loop "${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/LevelLoop.cmake")
set(level_loop_data "${CMAKE_CURRENT_BINARY_DIR}/level-loop-data")

add_test(NAME program.headless_levels_play_in_order_and_a_second_run_continues
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame> -DDATA=${level_loop_data}/continue -DMODE=continue
    -P ${level_loop})

add_test(NAME program.headless_run_without_levels_stops_with_code_one
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame> -DDATA=${level_loop_data}/no-levels -DMODE=no-levels
    -DRESOURCES=${level_loop_data}/no-levels-resources -DSOURCE_RESOURCES=${PROJECT_SOURCE_DIR}/resources
    -P ${level_loop})

set_tests_properties(
  program.headless_levels_play_in_order_and_a_second_run_continues
  program.headless_run_without_levels_stops_with_code_one
  PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")
