#!/usr/bin/env bash
# The rooms of one core, side by side: the floor relay (bench/floor/floor-relay.c) and
# tavo-rooms --threads 1 (and --threads 4 on four cores), each with the same load generator
# (two clients a room, 10 updates a second each way).
# Usage: bench/floor-bench.sh SECONDS ROOMS...
#   KINDS="floor threads1 threads4"  which servers, run one after the other for each count
#   REPEAT=N                          rounds of all of them (default 1), so that each kind's
#                                     runs are spread over the same minutes
#   ROOMS=PATH                        the tavo-rooms to run (default: build-bench's), to
#                                     compare two builds in the same minutes
#   SYSCALLS=1                        count the server's system calls (perf stat, tracepoints)
#                                     and print them per relayed update (floor-syscalls.py)
# One line per run: kind, rooms, round, the server's core, updates, p99 and µs of server
# processor time per relayed update. Needs the build/ tree (the floor relay and its frames);
# tavo-rooms and the generator come from a Release tree, build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-15}"
shift || true
rooms=("${@:-2500}")
kinds=(${KINDS:-floor threads1 threads4})
repeat="${REPEAT:-1}"
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_BENCH=OFF >/dev/null
cmake --build build-bench --target tavo-rooms tavo-rooms-load >/dev/null
cmake --build build --target tavo-floor-relay tavo-floor-frames >/dev/null
ulimit -n "$(ulimit -Hn)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
frames="$scratch/frames"
./build/bench/tavo-floor-frames >"$frames"
last=$(($(nproc) - 1))
server="${ROOMS:-./build-bench/server/rooms/tavo-rooms}"
events="raw_syscalls:sys_enter"
for call in read readv recvfrom recvmsg write writev sendto sendmsg epoll_wait epoll_ctl; do
  events+=",syscalls:sys_enter_$call"
done

run() {
  local kind="$1" count="$2" round="$3" port=$((20000 + RANDOM % 20000)) generator="1-$((last - 2))"
  case "$kind" in
    floor) taskset -c "$last" ./build/bench/tavo-floor-relay "$port" "$frames" & ;;
    threads1) taskset -c "$last" "$server" --listen "127.0.0.1:$port" --log-level error --threads 1 & ;;
    threads4)
      taskset -c "$((last - 3))-$last" "$server" --listen "127.0.0.1:$port" --log-level error \
        --threads 4 &
      generator="1-$((last - 4))"
      ;;
  esac
  local pid=$! counter=""
  sleep 0.5
  if [[ "${SYSCALLS:-0}" == 1 ]]; then
    # Reads that found nothing (EAGAIN) are counted on the way out.
    local eagain=()
    for call in read readv recvfrom recvmsg; do eagain+=(-e "syscalls:sys_exit_$call" --filter 'ret == -11'); done
    perf stat -I 1000 -x, -p "$pid" -e "$events" "${eagain[@]}" -o "$scratch/perf" &
    counter=$!
  fi
  local out load
  load=$(cut -d' ' -f1 /proc/loadavg)
  out=$(taskset -c "$generator" ./build-bench/server/load/tavo-rooms-load --url "ws://127.0.0.1:$port/" --rooms "$count" \
    --seconds "$seconds" --server-pid "$pid" 2>&1) || true
  local core updates p99
  core=$(sed -n 's/.*server used \([0-9]*\)% of one core.*/\1/p' <<<"$out")
  updates=$(sed -n 's/.* updates=\([0-9]*\) .*/\1/p' <<<"$out")
  local calls=""
  if [[ -n "$counter" ]]; then
    kill -INT "$counter"
    wait "$counter" 2>/dev/null || true
    # Per update relayed: the updates delivered over the streaming time (clients that failed
    # to set up send none).
    calls=" $(python3 bench/floor-syscalls.py "$scratch/perf" $((${updates:-0} / seconds)))"
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  p99=$(sed -n 's/.* p99_ms=\([0-9.]*\) .*/\1/p' <<<"$out")
  local lost
  lost=$(sed -n 's/.* lost=\([0-9]*\) .*/\1/p' <<<"$out")
  local perUpdate="?"
  if [[ -n "$core" && -n "$updates" && "$updates" -gt 0 ]]; then
    perUpdate=$(awk -v c="$core" -v s="$seconds" -v u="$updates" 'BEGIN { printf "%.1f", c / 100 * s * 1e6 / u }')
  fi
  echo "$kind${ROOMS:+ ($(basename "$server"))} rooms=$count round=$round load=$load core=${core:-?}% updates=${updates:-?} lost=${lost:-?} p99_ms=${p99:-?} us_per_update=$perUpdate$calls"
  grep -v '^rooms=\|server used' <<<"$out" | sed 's/^/  /' || true
}

for round in $(seq 1 "$repeat"); do
  for count in "${rooms[@]}"; do
    for kind in "${kinds[@]}"; do run "$kind" "$count" "$round"; done
  done
done
