# The content generators of the interface rewrite their committed files byte for byte.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(tools_dir ${PROJECT_SOURCE_DIR}/tools)
  set(check ${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/GeneratorCheck.cmake)
  add_test(NAME tools.sprites_are_rewritten_byte_for_byte
    COMMAND ${CMAKE_COMMAND} -DPYTHON=${Python3_EXECUTABLE} -DTOOL=${tools_dir}/sprites/make_sprites.py
      -DOUT=${CMAKE_CURRENT_BINARY_DIR}/generated-sprites -DCOMMITTED=${PROJECT_SOURCE_DIR}/resources/Sprites -P ${check})
  add_test(NAME tools.sounds_are_rewritten_byte_for_byte
    COMMAND ${CMAKE_COMMAND} -DPYTHON=${Python3_EXECUTABLE} -DTOOL=${tools_dir}/sounds/make_sounds.py
      -DOUT=${CMAKE_CURRENT_BINARY_DIR}/generated-sounds -DCOMMITTED=${PROJECT_SOURCE_DIR}/resources/Sounds -P ${check})
  add_test(NAME tools.main_scene_canvas_is_rewritten_byte_for_byte
    COMMAND ${CMAKE_COMMAND} -DPYTHON=${Python3_EXECUTABLE} -DTOOL=${tools_dir}/ui/make_canvas.py
      -DOUT=${CMAKE_CURRENT_BINARY_DIR}/generated-scene -DCOMMITTED=${PROJECT_SOURCE_DIR}/resources/Scenes
      -DSEED=${PROJECT_SOURCE_DIR}/resources/Scenes/Main.json -P ${check})
endif()
