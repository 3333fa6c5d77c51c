#!/usr/bin/env bash
# Builds the browser version and runs its tests in Debian's headless chromium on a phone's
# screen, with real touch events: an offline match, two pages meeting on a local tavo-rooms,
# a reload in a match, the offline match from the service worker's cache, the canvas drawn
# in part, the back key, the hidden tab's pause and Web Audio's start, a private room with
# its invitation, quick chat and a rejoin, the lobby, and the device login and leaderboards
# against a local tavo-backend. Arguments pick tests by name (see tests/browser/run.js).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh
# The room server and the back-end the pages use are the desktop build's.
bash scripts/install-deps.sh
if [ -f build/CMakeCache.txt ]; then cmake build >/dev/null; else cmake -S . -B build -G Ninja >/dev/null; fi
cmake --build build --parallel "${TAVO_JOBS:-6}" --target tavo-rooms tavo-backend
exec node tests/browser/run.js build-web/site build/server/rooms/tavo-rooms "$@"
