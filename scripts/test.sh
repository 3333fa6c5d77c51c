#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Extra CMake options can be passed in TAVO_CMAKE_ARGS (CI turns warnings into errors).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# shellcheck disable=SC2086
cmake -S . -B build -G Ninja ${TAVO_CMAKE_ARGS:-} >/dev/null
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300
