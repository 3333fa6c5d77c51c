#!/usr/bin/env bash
# Builds the room-message fuzz target with clang and libFuzzer, then runs it for a bounded
# time (the first argument, in seconds; 60 by default). A crash leaves its input in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/install-deps.sh
compiler=clang++
command -v "$compiler" >/dev/null || compiler=clang++-14
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVO_BUILD_FUZZ=ON -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_BENCH=OFF ${TAVO_CMAKE_ARGS:-} >/dev/null
cmake --build build-fuzz --target tavo_rooms_fuzz tavo_rooms_fuzz_seeds
corpus=build-fuzz/fuzz/corpus
mkdir -p "$corpus"
./build-fuzz/fuzz/tavo_rooms_fuzz_seeds "$corpus"
cd build-fuzz/fuzz
./tavo_rooms_fuzz -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 corpus
