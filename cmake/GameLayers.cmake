# Every folder of the tree that holds sources, each with the folders its includes may reach.
# Lowest first; a folder may include itself and anything listed for it, nothing else. A rule
# may name a sub-folder (the servers are one each); a source that no rule covers fails the
# check, so a new folder gets its rule here.
set(TAVO_LAYER_RULES
  "protocol:protocol"
  "platform:platform protocol"
  "common:common platform"
  "core:core common platform"
  "ai:ai core common platform"
  "online:online ai core common platform"
  "matchmaking:matchmaking online ai core common platform"
  "social:social core common platform"
  "shell:shell matchmaking online ai social core common platform"
  "app:app shell matchmaking online ai social core common platform"
  "server/common:server/common"
  "server/names:server/names"
  "server/rooms:server/rooms server/names server/common protocol"
  "server/load:server/load server/rooms protocol"
  "server/backend:server/backend server/names server/common"
  "fuzz:fuzz protocol"
  "bench:bench app shell matchmaking online ai social core common platform protocol server tests"
  "tests:tests app shell matchmaking online ai social core common platform protocol server bench"
)

# A static library of every .cpp under folder (the entry points main.cpp and web_main.cpp aside), linked to the given targets.
function(tavo_game_layer target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/${folder}/(web_)?main\\.cpp$")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARGN})
  add_dependencies(${target} tavo_layers)
  tavo_warnings(${target})
endfunction()

# The include check runs with every build that touches a source of the tree.
include(${CMAKE_SOURCE_DIR}/cmake/LayerSources.cmake)
tavo_layer_sources(layered_sources ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS)
list(TRANSFORM layered_sources PREPEND ${CMAKE_SOURCE_DIR}/)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} "-DRULES=${TAVO_LAYER_RULES}" -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.checked
  DEPENDS ${layered_sources} ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake ${CMAKE_SOURCE_DIR}/cmake/GameLayers.cmake
    ${CMAKE_SOURCE_DIR}/cmake/LayerSources.cmake
  COMMENT "Checking that includes point down the layers"
  VERBATIM)
add_custom_target(tavo_layers ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)
