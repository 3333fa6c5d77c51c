#!/usr/bin/env bash
# Load test of tavo-rooms: one server thread pinned to one core, the load generator on others.
# Usage: scripts/bench-rooms.sh [ROOMS] [SECONDS] [extra tavo-rooms-load options...]
set -euo pipefail
cd "$(dirname "$0")/.."
rooms="${1:-5000}"
seconds="${2:-30}"
shift $(( $# > 2 ? 2 : $# ))
cores=$(nproc)
if [ "$cores" -lt 4 ]; then echo "needs at least 4 cores" >&2; exit 1; fi
server_core=$((cores - 1))
load_cores="1-$((cores - 2))"
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_BENCH=OFF \
  ${TAVO_CMAKE_ARGS:-} >/dev/null
cmake --build build-bench --target tavo-rooms tavo-rooms-load
port=$((20000 + RANDOM % 20000))
ulimit -n "$(ulimit -Hn)"
taskset -c "$server_core" ./build-bench/server/rooms/tavo-rooms --listen "127.0.0.1:$port" --log-level error &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  kill -0 "$server" 2>/dev/null || { echo "tavo-rooms did not start" >&2; exit 1; }
  sleep 0.1
done
taskset -c "$load_cores" ./build-bench/server/load/tavo-rooms-load --url "ws://127.0.0.1:$port/" --rooms "$rooms" \
  --seconds "$seconds" --server-pid "$server" "$@"
