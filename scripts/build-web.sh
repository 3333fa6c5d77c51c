#!/usr/bin/env bash
# Builds the browser version into a static site: build-web/site/ holds index.html, the
# manifest, icons and service worker, tavo.js, tavo.wasm and tavo.data (the packed assets).
# Serve that folder with any static web server (scripts/play-web.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-web-deps.sh
# emscripten's JavaScript optimizer finds Debian's acorn only through NODE_PATH.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
cmake --preset web >/dev/null
cmake --build build-web --parallel "${TAVO_JOBS:-6}"
site=build-web/site
# The addresses of the room server and the back-end: the shipped ones until the site has its own.
[ -f "$site/deployment.json" ] || cp assets/config/deployment.json "$site/deployment.json"
echo "The site is in $site"
