#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer and UndefinedBehaviorSanitizer, warnings
# as errors, into build-asan/, and runs the whole test suite there. The first memory error,
# leak or undefined behaviour stops the test that hit it, with a report, and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
compiler=clang++
command -v "$compiler" >/dev/null || compiler=clang++-14
jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi
# shellcheck disable=SC2086
cmake -S . -B build-asan -G Ninja -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVO_SANITIZE=ON -DTAVO_WARNINGS_AS_ERRORS=ON ${TAVO_CMAKE_ARGS:-} >/dev/null
cmake --build build-asan --parallel "$jobs"
# The game and tavo-rooms, started by the tests, inherit these too.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 300
