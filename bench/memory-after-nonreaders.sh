#!/usr/bin/env bash
# What the room server's memory does when thousands of connections that never read come and
# go, with 100 rooms streaming beside them: resident memory before, at the peak and 5, 30 and
# 70 s after the last of them left, and the streams' losses and p99.
# Usage: bench/memory-after-nonreaders.sh BUILD_DIR [PROCESSES [PER_PROCESS [SERVER OPTIONS...]]]
#   BUILD_DIR: a Release build with tavo-rooms and tavo-rooms-load (e.g. build-rel)
#   PROCESSES generator processes (default 6) of PER_PROCESS non-readers each (default 3000),
#   all over the same 200 loopback addresses; one process may hold 20 000 descriptors here.
set -euo pipefail
build="${1:?usage: $0 BUILD_DIR [PROCESSES [PER_PROCESS [SERVER OPTIONS...]]]}"
processes="${2:-6}"
each="${3:-3000}"
shift $(($# < 3 ? $# : 3))
rooms="$build/server/rooms/tavo-rooms"
load="$build/server/load/tavo-rooms-load"
ulimit -n "$(ulimit -Hn)"
port=$((20000 + RANDOM % 20000))
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

rss() { awk '/^Rss:/ {printf "%.1f", $2 / 1024}' "/proc/$1/smaps_rollup"; }

"$rooms" --listen "127.0.0.1:$port" --log-level info "$@" 2>"$work/server.log" &
server=$!
pids+=("$server")
sleep 1
# The streams run through the whole measurement: 5 s alone, the attack, 70 s after it.
"$load" --url "ws://127.0.0.1:$port/" --rooms 100 --seconds 125 --threads 2 --server-pid "$server" >"$work/stream.out" \
  2>"$work/stream.err" &
stream=$!
pids+=("$stream")
sleep 5
before=$(rss "$server")
peak=$before
attackers=()
for i in $(seq 1 "$processes"); do
  "$load" --url "ws://127.0.0.1:$port/" --rooms 1 --seconds 25 --threads 2 --attack nonreader --attackers "$each" \
    --attack-addresses 200 --watchers 1 --server-pid "$server" >"$work/attack$i.out" 2>"$work/attack$i.err" &
  attackers+=($!)
  pids+=($!)
  sleep 0.3
done
running() { for p in "${attackers[@]}"; do kill -0 "$p" 2>/dev/null && return 0; done; return 1; }
while running; do
  now=$(rss "$server")
  peak=$(awk -v a="$now" -v b="$peak" 'BEGIN { print (a > b ? a : b) }')
  sleep 0.5
done
gone=$(date +%s.%N)
at() {  # RSS at SECONDS after the last generator left
  local wait
  wait=$(awk -v g="$gone" -v s="$1" -v n="$(date +%s.%N)" 'BEGIN { w = g + s - n; print (w > 0 ? w : 0) }')
  sleep "$wait"
  rss "$server"
}
a5=$(at 5)
a30=$(at 30)
a70=$(at 70)
connected=0
for i in $(seq 1 "$processes"); do
  c=$(grep -o ' connected=[0-9]*' "$work/attack$i.out" | head -1 | cut -d= -f2 || echo 0)
  connected=$((connected + ${c:-0}))
done
wait "$stream" || true
echo "non-readers connected: $connected of $((processes * each))"
echo "server RSS MB: before $before, peak $peak, after they left: 5 s $a5, 30 s $a30, 70 s $a70"
echo "streams: $(head -1 "$work/stream.out")"
grep -h "handed back" "$work/server.log" | tail -3 || true
