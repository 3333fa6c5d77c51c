#!/usr/bin/env bash
# The rooms of one core, side by side: the floor relay (bench/floor/floor-relay.c) and
# tavo-rooms --threads 1 (and --threads 4 on four cores), each with the same load generator
# (two clients a room, 10 updates a second each way), one run per line.
# Usage: bench/floor-bench.sh SECONDS ROOMS... (needs the build/ tree with the benchmarks)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-15}"
shift || true
rooms=("${@:-2500}")
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_BENCH=OFF >/dev/null
cmake --build build-bench --target tavo-rooms tavo-rooms-load >/dev/null
cmake --build build --target tavo-floor-relay tavo-floor-frames >/dev/null
ulimit -n "$(ulimit -Hn)"
frames=$(mktemp)
trap 'rm -f "$frames"' EXIT
./build/bench/tavo-floor-frames >"$frames"
last=$(($(nproc) - 1))

run() {
  local kind="$1" count="$2" port=$((20000 + RANDOM % 20000)) generator="1-$((last - 2))"
  case "$kind" in
    floor) taskset -c "$last" ./build/bench/tavo-floor-relay "$port" "$frames" & ;;
    threads1) taskset -c "$last" ./build-bench/server/rooms/tavo-rooms --listen "127.0.0.1:$port" --log-level error --threads 1 & ;;
    threads4)
      taskset -c "$((last - 3))-$last" ./build-bench/server/rooms/tavo-rooms --listen "127.0.0.1:$port" --log-level error \
        --threads 4 &
      generator="1-$((last - 4))"
      ;;
  esac
  local server=$!
  sleep 0.5
  echo "== $kind, $count rooms"
  taskset -c "$generator" ./build-bench/server/load/tavo-rooms-load --url "ws://127.0.0.1:$port/" --rooms "$count" \
    --seconds "$seconds" --server-pid "$server" || true
  kill "$server"
  wait "$server" 2>/dev/null || true
}

for count in "${rooms[@]}"; do
  run floor "$count"
  run threads1 "$count"
  run threads4 "$count"
done
