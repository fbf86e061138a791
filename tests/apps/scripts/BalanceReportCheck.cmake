# Two bot runs with the same seed from fresh data folders write the same report; its rows say what
# was played.   cmake -DPROGRAM=... -DDATA=dir -P BalanceReportCheck.cmake
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
foreach(run a b)
  execute_process(COMMAND ${PROGRAM} --headless --bot --levels 1 --seed 3 --data-dir ${DATA}/${run}
      --report ${DATA}/${run}.csv
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT code STREQUAL "0")
    message(FATAL_ERROR "run ${run} exited ${code}\n${err}")
  endif()
endforeach()
file(READ ${DATA}/a.csv a)
file(READ ${DATA}/b.csv b)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "the same seed gave two reports:\n${a}\n---\n${b}")
endif()
# The header, the completed first level (its soldiers all killed, none of them armed, the player at
# its full 150) and the
# second level, in play when the run ended.
if(NOT a MATCHES "^index,template,result,seconds,health,blows_landed,blows_taken,enemies_killed\n0,CombatLevel1,completed,[0-9]+\\.[0-9][0-9],150,[1-9][0-9]*,0,3\n1,CombatLevel2,unfinished,[0-9.]+,150,0,0,0\n$")
  message(FATAL_ERROR "unexpected report:\n${a}")
endif()
