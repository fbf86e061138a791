# The game program run as a player or CI runs it.
set(check "${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/RunAndCheck.cmake")
set(newgame "$<TARGET_FILE:newgame>")
set(data "${CMAKE_CURRENT_BINARY_DIR}/program-data")

add_test(NAME program.headless_run_loads_the_main_scene
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${newgame}
    "-DARGS=--headless;--seconds;2;--data-dir;${data}/headless"
    -DEXPECT_CODE=0 "-DEXPECT_REGEX=info Loaded scene Scenes/Main" -P ${check})

add_test(NAME program.unknown_option_is_refused_with_its_name
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${newgame} "-DARGS=--bogus" -DEXPECT_CODE=2
    "-DEXPECT_REGEX=--bogus" -P ${check})

add_test(NAME program.bad_value_is_refused
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${newgame} "-DARGS=--headless;--seconds;soon" -DEXPECT_CODE=2
    "-DEXPECT_REGEX=--seconds" -P ${check})

add_test(NAME program.missing_resource_folder_is_refused
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${newgame} "-DARGS=--headless;--resources;/nonexistent/newgame"
    -DEXPECT_CODE=2 "-DEXPECT_REGEX=--resources" -P ${check})

set_tests_properties(
  program.headless_run_loads_the_main_scene program.unknown_option_is_refused_with_its_name
  program.bad_value_is_refused program.missing_resource_folder_is_refused
  PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")
