# Starting afresh with --reset.
set(check "${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/RunAndCheck.cmake")

add_test(NAME program.reset_removes_only_the_games_files_and_names_them
  COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:newgame>"
    "-DDATA_DIR=${CMAKE_CURRENT_BINARY_DIR}/program-data/reset" -P "${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/ResetCheck.cmake")

add_test(NAME program.reset_of_a_missing_folder_says_there_is_nothing_to_remove
  COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:newgame>"
    "-DDATA_DIR=${CMAKE_CURRENT_BINARY_DIR}/program-data/reset-missing" -DMISSING=ON
    -P "${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/ResetCheck.cmake")

# A data folder that is a file cannot be looked into: the run stops before touching anything.
set(not_a_folder "${CMAKE_CURRENT_BINARY_DIR}/program-data/reset-not-a-folder")
file(WRITE "${not_a_folder}" "a file, not a folder")
add_test(NAME program.reset_that_cannot_read_the_data_folder_stops_with_code_one
  COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:newgame>"
    "-DARGS=--headless;--reset;--seconds;0.1;--data-dir;${not_a_folder}" -DEXPECT_CODE=1
    "-DEXPECT_REGEX=error --reset: the data folder [^\n]*reset-not-a-folder cannot be read" "-DREJECT_REGEX=Loaded scene"
    -P ${check})

add_test(NAME program.help_shows_the_defaults_the_data_folder_and_the_exit_codes
  COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:newgame>" "-DARGS=--help" -DEXPECT_CODE=0
    "-DEXPECT_REGEX=--seed[^\n]*=0.*--data-dir[^\n]*=/[^\n]*newgame.*Data folder: [^\n]*newgame.*--reset.*Exit codes:.*  2  a bad command line"
    -P ${check})

set_tests_properties(
  program.reset_removes_only_the_games_files_and_names_them
  program.reset_of_a_missing_folder_says_there_is_nothing_to_remove
  PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")
