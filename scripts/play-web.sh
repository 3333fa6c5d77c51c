#!/usr/bin/env bash
# Builds the browser version, starts a local room server and serves the site on
# http://127.0.0.1:8080 (TAVO_WEB_HOST and TAVO_WEB_PORT change that; TAVO_WEB_HOST=0.0.0.0
# with TAVO_WEB_ADDRESS=<this machine's address> lets a phone on the same network play).
# Ctrl-C stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
host="${TAVO_WEB_HOST:-127.0.0.1}"
port="${TAVO_WEB_PORT:-8080}"
address="${TAVO_WEB_ADDRESS:-$host}"
rooms_port="${TAVO_ROOMS_PORT:-7700}"
bash scripts/build-web.sh
bash scripts/install-deps.sh
if [ -f build/CMakeCache.txt ]; then cmake build >/dev/null; else cmake -S . -B build -G Ninja >/dev/null; fi
cmake --build build --parallel "${TAVO_JOBS:-6}" --target tavo-rooms
site=build-web/site
# The page finds the room server through the deployment.json beside it.
python3 - "$site/deployment.json" "ws://$address:$rooms_port" <<'PY'
import json, sys
path, rooms = sys.argv[1], sys.argv[2]
with open(path) as f:
    d = json.load(f)
d.setdefault("rooms", {})["address"] = rooms
with open(path, "w") as f:
    json.dump(d, f, indent=2)
PY
build/server/rooms/tavo-rooms --listen "$host:$rooms_port" --region local &
rooms_pid=$!
trap 'kill $rooms_pid 2>/dev/null || true' EXIT
echo "Room server on ws://$address:$rooms_port"
echo "Open http://$address:$port/ in a browser"
node platform/browser/serve.js "$site" "$host" "$port"
