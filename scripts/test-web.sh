#!/usr/bin/env bash
# Builds the browser version and runs its tests in Debian's headless chromium on a phone's
# screen, with real touch events: an offline match, two pages meeting on a local tavo-rooms,
# a reload in a match, and the offline match from the service worker's cache.
# Arguments pick tests by name (offline-match two-pages reload-settings offline-cache).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh
# The room server the two pages meet on is the desktop build's.
bash scripts/install-deps.sh
if [ -f build/CMakeCache.txt ]; then cmake build >/dev/null; else cmake -S . -B build -G Ninja >/dev/null; fi
cmake --build build --parallel "${TAVO_JOBS:-6}" --target tavo-rooms
exec node tests/browser/run.js build-web/site build/server/rooms/tavo-rooms "$@"
