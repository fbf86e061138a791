# The level generator rewrites the committed levels, level table, effects and materials byte for byte.
find_program(NEWGAME_PYTHON3 python3)
if(NEWGAME_PYTHON3)
  add_test(NAME tools.level_generator_rewrites_the_committed_files_byte_for_byte
    COMMAND ${CMAKE_COMMAND} -DPYTHON=${NEWGAME_PYTHON3} -DAUTHOR=$<TARGET_FILE:newgame-author>
      -DGENERATOR=${PROJECT_SOURCE_DIR}/tools/levels/make_levels.py -DSOURCE=${PROJECT_SOURCE_DIR}/resources
      -DOUT=${CMAKE_CURRENT_BINARY_DIR}/level-generator-out -P ${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/LevelGeneratorCheck.cmake)
endif()
