# The game's subsystems and the platform, each with the folders its includes may reach.
# Lowest first; a folder may include itself and anything listed for it, nothing else.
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
  "server:server protocol"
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

# The include check runs with every build that touches a source of the game or the platform.
set(layered_sources)
foreach(rule ${TAVO_LAYER_RULES})
  string(REGEX REPLACE ":.*" "" folder "${rule}")
  if(EXISTS ${CMAKE_SOURCE_DIR}/${folder})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND layered_sources ${found})
  endif()
endforeach()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} "-DRULES=${TAVO_LAYER_RULES}" -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.checked
  DEPENDS ${layered_sources} ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake ${CMAKE_SOURCE_DIR}/cmake/GameLayers.cmake
  COMMENT "Checking that includes point down the layers"
  VERBATIM)
add_custom_target(tavo_layers ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)
