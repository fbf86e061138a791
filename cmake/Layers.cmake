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

# Links `target` with every layer up to and including `top` (default: game), whole.
function(ng_link_layers target)
  set(top game)
  if(ARGC GREATER 1)
    set(top ${ARGV1})
  endif()
  set(order game kit services engine)
  list(FIND order ${top} first)
  list(SUBLIST order ${first} -1 layers)
  foreach(layer ${layers})
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,newgame_${layer}>")
  endforeach()
  target_link_libraries(${target} PRIVATE newgame_engine_deps)
endfunction()
