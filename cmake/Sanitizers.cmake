# AddressSanitizer and UndefinedBehaviorSanitizer for every target, when TAVO_SANITIZE is on.
# Included before the targets are declared, so the flags reach all of them (and the test
# binaries link the runtimes). scripts/test-sanitize.sh builds and runs the suite this way.
option(TAVO_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(TAVO_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "TAVO_SANITIZE needs gcc or clang, not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  # Undefined behaviour stops the program at the first report, as a memory error does.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # gcc's instrumented inlining makes -Wmaybe-uninitialized fire on Boost.Beast's optionals,
  # which the same code without the sanitizers does not; the sanitizer itself is the better check.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
