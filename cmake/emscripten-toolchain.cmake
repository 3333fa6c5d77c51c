# Builds the game's targets with emscripten for the browser (scripts/build-web.sh uses it):
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten-toolchain.cmake
# It wraps the toolchain file that emscripten ships, found beside em++ or in EMSCRIPTEN_ROOT.
if(DEFINED ENV{EMSCRIPTEN_ROOT})
  set(TAVO_EMSCRIPTEN_ROOT "$ENV{EMSCRIPTEN_ROOT}")
elseif(EXISTS /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
  set(TAVO_EMSCRIPTEN_ROOT /usr/share/emscripten)
else()
  find_program(TAVO_EMCC em++ REQUIRED)
  get_filename_component(TAVO_EMSCRIPTEN_ROOT "${TAVO_EMCC}" REALPATH)
  get_filename_component(TAVO_EMSCRIPTEN_ROOT "${TAVO_EMSCRIPTEN_ROOT}" DIRECTORY)
endif()
include("${TAVO_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
