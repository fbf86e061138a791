# Each layer is a static library of every source file in its folder. Component
# types register themselves from static initialisers, so programs link the
# layers whole: otherwise the linker would drop unreferenced registrations.
function(ng_layer name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    set(sources "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC newgame_engine_deps)
endfunction()

function(ng_link_layers target)
  target_link_libraries(${target} PRIVATE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,newgame_game>"
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,newgame_kit>"
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,newgame_services>"
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,newgame_engine>")
  target_link_libraries(${target} PRIVATE newgame_engine_deps)
endfunction()
