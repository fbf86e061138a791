# The report of a headless bot run, read as the people who run a marketing test read it.
add_test(NAME program.report_of_a_five_level_bot_run_matches_the_kits_record
  COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:newgame>" "-DREPORT=$<TARGET_FILE:newgame-report>"
    "-DDATA_DIR=${CMAKE_CURRENT_BINARY_DIR}/program-data/report"
    -P "${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/ReportCheck.cmake")
set_tests_properties(program.report_of_a_five_level_bot_run_matches_the_kits_record
  PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen" TIMEOUT 600)

add_test(NAME program.report_refuses_a_missing_data_folder
  COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:newgame-report>" "-DARGS=--data-dir;/nonexistent/newgame"
    -DEXPECT_CODE=2 "-DEXPECT_REGEX=--data-dir /nonexistent/newgame" -P "${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/RunAndCheck.cmake")
