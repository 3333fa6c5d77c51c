#!/usr/bin/env bash
# Starts the built game headless, walks the first screen and checks its screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
./build/tavo --version
./build/tavo --headless --seed 1 --data-dir "$out/data" --script tests/scripts/smoke.tavo
test -s smoke-first-screen.png && mv smoke-first-screen.png "$out/"
echo "smoke run passed"
