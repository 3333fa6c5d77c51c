#!/usr/bin/env bash
# The computer's thinking a slice at a time, in WebAssembly under Node and natively: the
# time of one slice (what a browser frame spends on it) and of a whole move.
# Usage: bash bench/web/ai-slices.sh   (needs emscripten and node: scripts/install-web-deps.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# emscripten's JavaScript optimizer finds Debian's acorn only through NODE_PATH.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
sources=("$here/bench/web/AiSlices.cpp" "$here"/ai/search/{ExactSolver,MoveChooser,Nimstring,SearchBoard,Level}.cpp
  "$here/core/board/BoardRules.cpp")
em++ -O2 -std=c++20 -fexceptions -I"$here" "${sources[@]}" -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node -o "$work/slices.js"
g++ -O2 -std=c++20 -I"$here" "${sources[@]}" -o "$work/slices-native"
# Node's own fetch would be taken for loading the .wasm file; this emscripten reads it from disk.
echo "wasm:   $(node --no-experimental-fetch "$work/slices.js")"
echo "native: $("$work/slices-native")"
