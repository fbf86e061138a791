# One headless level from an empty data folder: what the kit leaves on the device.
set(kit_run_check "${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/KitRunCheck.cmake")

add_test(NAME program.kit_run_stores_its_counters_and_the_attribution_outbox
  COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:newgame>"
    "-DDATA_DIR=${CMAKE_CURRENT_BINARY_DIR}/program-data/kit-run"
    "-DKEYS=${PROJECT_SOURCE_DIR}/resources/Settings/AdKeysNewGame.json" -P ${kit_run_check})

set_tests_properties(program.kit_run_stores_its_counters_and_the_attribution_outbox
  PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen" TIMEOUT 900)
