# What the browser build takes from the build machine: only header-only libraries (JSON and
# MessagePack), reached through a folder of links so that no other host header is seen.
set(TAVO_WEB_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${TAVO_WEB_HOST_HEADERS}")
foreach(entry nlohmann msgpack msgpack.hpp)
  foreach(prefix /usr/include /usr/local/include)
    if(EXISTS "${prefix}/${entry}" AND NOT EXISTS "${TAVO_WEB_HOST_HEADERS}/${entry}")
      file(CREATE_LINK "${prefix}/${entry}" "${TAVO_WEB_HOST_HEADERS}/${entry}" SYMBOLIC)
    endif()
  endforeach()
endforeach()
if(NOT EXISTS "${TAVO_WEB_HOST_HEADERS}/nlohmann/json.hpp")
  message(FATAL_ERROR "The browser build needs nlohmann-json3-dev (scripts/install-deps.sh)")
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${TAVO_WEB_HOST_HEADERS}"
  INTERFACE_INCLUDE_DIRECTORIES "${TAVO_WEB_HOST_HEADERS}")
# MessagePack without Boost; the protocol uses none of its Boost parts.
add_library(msgpackc-cxx INTERFACE IMPORTED)
set_target_properties(msgpackc-cxx PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${TAVO_WEB_HOST_HEADERS}"
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${TAVO_WEB_HOST_HEADERS}" INTERFACE_COMPILE_DEFINITIONS MSGPACK_NO_BOOST)
# No threads in the browser build: the desktop's helper threads are optional.
add_library(Threads::Threads INTERFACE IMPORTED)

# Every object of the browser build: C++ exceptions on (JSON parse errors are caught).
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
# The JavaScript optimizer of -O1 and up needs Node's acorn; Debian keeps it here.
if(EXISTS /usr/share/nodejs/acorn AND NOT DEFINED ENV{NODE_PATH})
  message(STATUS "Browser build: NODE_PATH=/usr/share/nodejs is set by scripts/build-web.sh for the optimizer")
endif()
