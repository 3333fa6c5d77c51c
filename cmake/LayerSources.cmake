# tavo_layer_sources(<out> <root>): every C and C++ source and header of the tree, the
# folders the layer rules must cover. Hidden folders (.git, .ci) and build trees (a folder
# holding a CMakeCache.txt, at any depth) are not part of the tree.
function(tavo_layer_sources out root)
  set(found "")
  file(GLOB tops LIST_DIRECTORIES true RELATIVE ${root} ${ARGN} ${root}/*)
  foreach(top ${tops})
    if(NOT IS_DIRECTORY ${root}/${top} OR top MATCHES "^\\." OR EXISTS ${root}/${top}/CMakeCache.txt)
      continue()
    endif()
    file(GLOB_RECURSE files RELATIVE ${root} ${ARGN} ${root}/${top}/*.h ${root}/${top}/*.hpp ${root}/${top}/*.c
         ${root}/${top}/*.cpp)
    # A build tree deeper down (out/web) is left out too.
    file(GLOB_RECURSE caches RELATIVE ${root} ${root}/${top}/*/CMakeCache.txt)
    foreach(cache ${caches})
      get_filename_component(tree ${cache} DIRECTORY)
      list(FILTER files EXCLUDE REGEX "^${tree}/")
    endforeach()
    list(APPEND found ${files})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
