#!/usr/bin/env bash
# Load test of three tavo-rooms nodes sharing one throw-away redis-server: each node pinned to
# a core of its own, the load generator on the others. Room N is made on node N mod 3 and
# joined from the next node, so every joiner follows a redirect to its room.
# Usage: scripts/bench-rooms-cluster.sh [ROOMS] [SECONDS] [extra tavo-rooms-load options...]
set -euo pipefail
cd "$(dirname "$0")/.."
rooms="${1:-3000}"
seconds="${2:-30}"
shift $(( $# > 2 ? 2 : $# ))
cores=$(nproc)
if [ "$cores" -lt 6 ]; then echo "needs at least 6 cores" >&2; exit 1; fi
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_BENCH=OFF \
  ${TAVO_CMAKE_ARGS:-} >/dev/null
cmake --build build-bench --target tavo-rooms tavo-rooms-load
ulimit -n "$(ulimit -Hn)"

free_port() {
  local candidate
  for _ in $(seq 1 50); do
    candidate=$(( 20000 + RANDOM % 20000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then echo "$candidate"; return; fi
  done
  echo "no free port" >&2
  exit 1
}
wait_port() {
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "nothing listens on $1" >&2
  exit 1
}

dir=$(mktemp -d /tmp/tavo-bench-cluster-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

redis_port=$(free_port)
redis-server --bind 127.0.0.1 --port "$redis_port" --save "" --appendonly no --dir "$dir" --loglevel warning \
  >"$dir/redis.log" 2>&1 &
pids+=($!)
wait_port "$redis_port"

urls=()
for n in 0 1 2; do
  port=$(free_port)
  taskset -c "$((cores - 1 - n))" ./build-bench/server/rooms/tavo-rooms --listen "127.0.0.1:$port" \
    --redis "redis://127.0.0.1:$redis_port" --log-level error &
  pids+=($!)
  wait_port "$port"
  urls+=(--url "ws://127.0.0.1:$port/")
done
first_node=${pids[1]}
taskset -c "1-$((cores - 4))" ./build-bench/server/load/tavo-rooms-load "${urls[@]}" --rooms "$rooms" \
  --seconds "$seconds" --server-pid "$first_node" "$@"
