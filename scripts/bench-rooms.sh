#!/usr/bin/env bash
# Load test of tavo-rooms: the server's threads pinned to the last cores, one core each, the
# load generator on the others.
# Usage: scripts/bench-rooms.sh [ROOMS] [SECONDS] [--server-threads N] [extra tavo-rooms-load options...]
# (--server-threads: tavo-rooms --threads, default 1; the generator's own --threads is its clients' threads)
set -euo pipefail
cd "$(dirname "$0")/.."
rooms="${1:-5000}"
seconds="${2:-30}"
shift $(( $# > 2 ? 2 : $# ))
server_threads=1
if [ "${1:-}" = "--server-threads" ]; then
  server_threads="$2"
  shift 2
fi
cores=$(nproc)
if [ "$cores" -lt $((server_threads + 3)) ]; then echo "needs at least $((server_threads + 3)) cores" >&2; exit 1; fi
server_cores="$((cores - server_threads))-$((cores - 1))"
load_cores="1-$((cores - server_threads - 1))"
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_BENCH=OFF \
  ${TAVO_CMAKE_ARGS:-} >/dev/null
cmake --build build-bench --parallel 8 --target tavo-rooms tavo-rooms-load
port=$((20000 + RANDOM % 20000))
ulimit -n "$(ulimit -Hn)"
taskset -c "$server_cores" ./build-bench/server/rooms/tavo-rooms --listen "127.0.0.1:$port" --log-level error \
  --threads "$server_threads" --max-rooms 100000 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  kill -0 "$server" 2>/dev/null || { echo "tavo-rooms did not start" >&2; exit 1; }
  sleep 0.1
done
taskset -c "$load_cores" ./build-bench/server/load/tavo-rooms-load --url "ws://127.0.0.1:$port/" --rooms "$rooms" \
  --seconds "$seconds" --server-pid "$server" "$@"
