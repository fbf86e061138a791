# The authoring program run as a content author runs it.
set(check "${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/RunAndCheck.cmake")
set(author_check "${CMAKE_CURRENT_SOURCE_DIR}/apps/scripts/AuthorCheck.cmake")
set(author "$<TARGET_FILE:newgame-author>")
set(author_work "${CMAKE_CURRENT_BINARY_DIR}/author-work")
set(ragdoll "${PROJECT_SOURCE_DIR}/resources/Prefabs/Ragdoll.json")

add_test(NAME author.help_describes_each_command_and_says_the_file_is_rewritten
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${author} "-DARGS=--help" -DEXPECT_CODE=0
    "-DEXPECT_REGEX=MakeActiveRagdoll +[A-Z][a-z].*rewritten in place.*Exit codes" -P ${check})

add_test(NAME author.unknown_command_is_refused_with_its_name
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${author} "-DARGS=Bogus;${ragdoll}" -DEXPECT_CODE=2
    "-DEXPECT_REGEX=Bogus" -P ${check})

add_test(NAME author.missing_prefab_is_refused_with_its_name
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${author} "-DARGS=Disable;${author_work}/none/Missing.json" -DEXPECT_CODE=2
    "-DEXPECT_REGEX=Missing.json" -P ${check})

add_test(NAME author.a_command_that_succeeds_rewrites_the_prefab
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${author} -DPREFAB=${ragdoll} -DWORK=${author_work}/disable
    "-DARGS=Disable;@FILE@" -DEXPECT_CODE=0 -DEXPECT_CHANGED=ON -P ${author_check})

add_test(NAME author.a_command_that_fails_leaves_the_prefab_untouched
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${author} -DPREFAB=${ragdoll} -DWORK=${author_work}/no-rider
    "-DARGS=set exclude collision;@FILE@" -DEXPECT_CODE=1 -DEXPECT_CHANGED=OFF -P ${author_check})
