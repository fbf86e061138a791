# Bad numbers on the command line and broken main scenes: refused before the run, never a hang.
set(check "${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/RunAndCheck.cmake")
set(options_data "${CMAKE_CURRENT_BINARY_DIR}/options-data")

# option|value|what the message must say
set(bad_numbers
  "--seconds|nan|--seconds: nan is not allowed: give a number of seconds above 0 and at most"
  "--seconds|inf|--seconds: inf is not allowed"
  "--seconds|-1|--seconds: -1 is not allowed"
  "--seconds|0|--seconds: 0 is not allowed"
  "--seconds|1e400|--seconds: 1e400 is not allowed"
  "--seconds|5s|--seconds: 5s is not allowed"
  "--levels|0|--levels: 0 is not allowed: give a whole number from 1 to 2147483647"
  "--levels|-3|--levels: -3 is not allowed"
  "--levels|2147483648|--levels: 2147483648 is not allowed"
  "--levels|1.5|--levels: 1.5 is not allowed"
  "--seed|-1|--seed: -1 is not allowed: give a whole number from 0 to 18446744073709551615"
  "--seed|18446744073709551616|--seed: 18446744073709551616 is not allowed"
  "--seed|+5|--seed: \\+5 is not allowed"
  "--width|1e3|--width: 1e3 is not allowed: give a whole number from 64 to 16384"
  "--height|99999999999|--height: 99999999999 is not allowed"
  "--samples|0|--samples: 0 is not allowed: give a whole number from 1 to 16"
  "--samples|17|--samples: 17 is not allowed"
  "--draw-from|-2|--draw-from: -2 is not allowed: give a number of seconds above 0")
foreach(case ${bad_numbers})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 option)
  list(GET parts 1 value)
  list(GET parts 2 message)
  string(MAKE_C_IDENTIFIER "${option}_${value}" id)
  add_test(NAME program.bad_number_is_refused${id}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame>
      "-DARGS=--headless;--seconds;1;--data-dir;${options_data}/${id};${option};${value}"
      -DEXPECT_CODE=2 "-DEXPECT_REGEX=${message}" "-DREJECT_REGEX=Loaded scene" -P ${check})
  list(APPEND options_tests program.bad_number_is_refused${id})
endforeach()

add_test(NAME program.the_largest_seed_is_taken
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame>
    "-DARGS=--headless;--seconds;0.5;--seed;18446744073709551615;--data-dir;${options_data}/seed"
    -DEXPECT_CODE=0 "-DEXPECT_REGEX=Loaded scene" -P ${check})
add_test(NAME program.a_recording_that_cannot_be_written_is_refused_before_the_run
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame>
    "-DARGS=--headless;--seconds;1;--data-dir;${options_data}/record;--record;${CMAKE_CURRENT_BINARY_DIR}"
    -DEXPECT_CODE=2 "-DEXPECT_REGEX=--record .*cannot write" "-DREJECT_REGEX=Loaded scene" -P ${check})
add_test(NAME program.a_main_scene_without_a_list_of_objects_stops_with_code_one
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame>
    "-DARGS=--headless;--resources;${CMAKE_CURRENT_SOURCE_DIR}/apps/fixtures/broken-main;--data-dir;${options_data}/broken"
    -DEXPECT_CODE=1 "-DEXPECT_REGEX=error [^\n]*broken-main/Scenes/Main.json: \"objects\": expected a list" -P ${check})
add_test(NAME program.a_main_scene_with_a_name_that_is_no_text_stops_with_code_one
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:newgame>
    "-DARGS=--headless;--resources;${CMAKE_CURRENT_SOURCE_DIR}/apps/fixtures/misnamed-main;--data-dir;${options_data}/misnamed"
    -DEXPECT_CODE=1 "-DEXPECT_REGEX=error [^\n]*Main.json: Main/\\(child\\): \"name\": expected a string, found 17" -P ${check})
list(APPEND options_tests program.the_largest_seed_is_taken
  program.a_recording_that_cannot_be_written_is_refused_before_the_run
  program.a_main_scene_without_a_list_of_objects_stops_with_code_one
  program.a_main_scene_with_a_name_that_is_no_text_stops_with_code_one)
set_tests_properties(${options_tests} PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")
