#!/usr/bin/env bash
# Builds the room tests with clang under ThreadSanitizer into build-tsan/ and runs them there:
# tavo-rooms serves its rooms on several threads (the test server runs four), so every data
# race between those threads — a connection moving to its room's thread, the shared directory
# of rooms, the shared limits and counters — is reported and fails the run. Only the room tests
# and what they start (tavo-rooms, the load generator, the game) are built.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
compiler=clang++
command -v "$compiler" >/dev/null || compiler=clang++-14
jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi
flags="-fsanitize=thread -fno-omit-frame-pointer -g"
# shellcheck disable=SC2086
cmake -S . -B build-tsan -G Ninja -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DTAVO_WARNINGS_AS_ERRORS=ON \
  ${TAVO_CMAKE_ARGS:-} >/dev/null
cmake --build build-tsan --parallel "$jobs" --target tavo_rooms_tests
# The servers and games the tests start inherit these too. The first race stops the process
# that found it, with both stacks, and fails its test.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4"
# Left out: the other test binaries (not built here), the client's frame-time budget under a
# flood, which measures speed, and the matches of two game processes paced to the wall clock,
# whose instrumented games are several times too slow for their turn timers.
ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" --timeout 300 -R "${TAVO_TSAN_TESTS:-.}" \
  -E "_NOT_BUILT|ClientUnderAttack.AHugeRoomListNeverStallsAFrame|TwoProcesses\\.|TwoProcessRematch\\."
