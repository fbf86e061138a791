# Plays the game headless (the bot fights) from an empty data folder, then again on the same folder.
#   cmake -DPROGRAM=... -DDATA=dir -DMODE=continue|no-levels [-DRESOURCES=dir -DSOURCE_RESOURCES=dir] -P LevelLoop.cmake

function(run_game out_var code_var)
  execute_process(COMMAND ${PROGRAM} --headless --bot --data-dir ${DATA} ${ARGN}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  set(${out_var} "${out}${err}" PARENT_SCOPE)
  set(${code_var} "${code}" PARENT_SCOPE)
endfunction()

# Fails unless every line appears, each after the one before it.
function(expect_in_order text)
  set(rest "${text}")
  foreach(line ${ARGN})
    string(FIND "${rest}" "${line}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "missing or out of order: '${line}'\nlog:\n${text}")
    endif()
    string(LENGTH "${line}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
  endforeach()
endfunction()

file(REMOVE_RECURSE ${DATA})

if(MODE STREQUAL "continue")
  run_game(first code --levels 2)
  if(NOT code STREQUAL "0")
    message(FATAL_ERROR "first run exited ${code}\n${first}")
  endif()
  expect_in_order("${first}"
    "info [GameManager] PlayData loaded - levelIndex: 0"
    "info [GameManager] LevelTable loaded: LevelTable, Count: 20"
    "info [Game Loop] Starting new level cycle - PlayData.levelIndex: 0"
    "info [Level Progress] Loading level at index 0 (Total levels: 20)"
    "info [Runtime] Instantiated level from LevelTable: CombatLevel1 (Index: 0)"
    "info [Level Progress] Level completed! Current index: 0"
    "info [Game Loop] Starting new level cycle - PlayData.levelIndex: 1"
    "info [Game Loop] Destroying previous level: CombatLevel1"
    "info [Runtime] Instantiated level from LevelTable: CombatLevel2 (Index: 1)"
    "info [Level Progress] Level completed! Current index: 1"
    "info [Runtime] Instantiated level from LevelTable: CombatLevel3 (Index: 2)")

  # The run ended as the third level started, so that level is where the next run begins.
  run_game(second code --levels 1)
  if(NOT code STREQUAL "0")
    message(FATAL_ERROR "second run exited ${code}\n${second}")
  endif()
  expect_in_order("${second}"
    "info [GameManager] PlayData loaded - levelIndex: 2"
    "info [Game Loop] Starting new level cycle - PlayData.levelIndex: 2"
    "info [Runtime] Instantiated level from LevelTable: CombatLevel3 (Index: 2)"
    "info [Level Progress] Level completed! Current index: 2"
    "info [Level Progress] Loading level at index 3 (Total levels: 20)"
    "info [Runtime] Instantiated level from LevelTable: CombatLevel4 (Index: 3)")

  # Started past the table's end: the index wraps onto the first entry and keeps counting.
  run_game(third code --levels 1 --start-level 20)
  if(NOT code STREQUAL "0")
    message(FATAL_ERROR "third run exited ${code}\n${third}")
  endif()
  expect_in_order("${third}"
    "info [GameManager] PlayData loaded - levelIndex: 20"
    "info [Level Progress] Loading level at index 20 (Total levels: 20)"
    "info [Runtime] Instantiated level from LevelTable: CombatLevel1 (Index: 20)"
    "info [Level Progress] Level completed! Current index: 20"
    "info [Runtime] Instantiated level from LevelTable: CombatLevel2 (Index: 21)")
elseif(MODE STREQUAL "no-levels")
  # The game's own content with an empty level table.
  file(REMOVE_RECURSE ${RESOURCES})
  file(COPY ${SOURCE_RESOURCES}/ DESTINATION ${RESOURCES})
  file(WRITE ${RESOURCES}/LevelTables/LevelTable.json "{\"type\": \"LevelTable\", \"levelMetaDataList\": []}\n")
  run_game(log code --levels 1 --resources ${RESOURCES})
  if(NOT code STREQUAL "1")
    message(FATAL_ERROR "a run without levels exited ${code}, expected 1\n${log}")
  endif()
  expect_in_order("${log}"
    "info [GameManager] LevelTable loaded: LevelTable, Count: 0"
    "error No levels available in LevelTable and no hierarchy level found!")
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
