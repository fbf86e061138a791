# The designer's options: starting at a level, and the balance report of a bot run.
set(check "${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/RunAndCheck.cmake")
set(report_data "${CMAKE_CURRENT_BINARY_DIR}/report-data")

add_test(NAME program.start_level_saves_the_index_and_the_loop_plays_it
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame>
    "-DARGS=--headless;--seconds;0.5;--start-level;7;--data-dir;${report_data}/start-level"
    -DEXPECT_CODE=0
    "-DEXPECT_REGEX=PlayData loaded - levelIndex: 7\ninfo \\[GameManager\\][^\n]*\n[^\n]*Starting new level cycle - PlayData.levelIndex: 7\n[^\n]*\n?[^\n]*Loading level at index 7 \\(Total levels: 20\\)\ninfo \\[Runtime\\] Instantiated level from LevelTable: CombatLevel8 \\(Index: 7\\)"
    -P ${check})

add_test(NAME program.start_level_below_zero_is_refused
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame> "-DARGS=--headless;--start-level;-1" -DEXPECT_CODE=2
    "-DEXPECT_REGEX=--start-level" -P ${check})

add_test(NAME program.report_to_an_unwritable_file_is_refused
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame>
    "-DARGS=--headless;--seconds;1;--report;/nonexistent/newgame/report.csv" -DEXPECT_CODE=2
    "-DEXPECT_REGEX=--report /nonexistent/newgame/report.csv" -P ${check})

add_test(NAME program.bot_balance_report_has_a_row_per_level_and_repeats_with_the_seed
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame> -DDATA=${report_data}/bot
    -P ${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/BalanceReportCheck.cmake)

set_tests_properties(
  program.start_level_saves_the_index_and_the_loop_plays_it program.start_level_below_zero_is_refused
  program.report_to_an_unwritable_file_is_refused program.bot_balance_report_has_a_row_per_level_and_repeats_with_the_seed
  PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")
