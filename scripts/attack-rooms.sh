#!/usr/bin/env bash
# Attacks on tavo-rooms with valid messages while rooms of two clients stream: each attack
# against a fresh server with its default limits, one result line for the streams and one for
# the attack. CI runs it with short durations; bench/README.md has longer runs.
# Usage: scripts/attack-rooms.sh [SECONDS] [ROOMS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
rooms="${2:-500}"
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_BENCH=OFF \
  ${TAVO_CMAKE_ARGS:-} >/dev/null
cmake --build build-bench --target tavo-rooms tavo-rooms-load
ulimit -n "$(ulimit -Hn)"

# One attack: NAME, then the load generator's attack options.
run() {
  local name="$1"
  shift
  local port=$((20000 + RANDOM % 20000))
  ./build-bench/server/rooms/tavo-rooms --listen "127.0.0.1:$port" --log-level error &
  local server=$!
  for _ in $(seq 50); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    kill -0 "$server" 2>/dev/null || { echo "tavo-rooms did not start" >&2; exit 1; }
    sleep 0.1
  done
  echo "== $name"
  local status=0
  ./build-bench/server/load/tavo-rooms-load --url "ws://127.0.0.1:$port/" --rooms "$rooms" --seconds "$seconds" \
    --server-pid "$server" "$@" || status=$?
  kill -TERM "$server"
  wait "$server" || true
  if [ "$status" -ne 0 ]; then echo "the streaming rooms lost updates during: $name" >&2; exit 1; fi
}

run "guessing private codes, 100 connections from one address" --attack guess --attackers 100 --attack-addresses 1
run "guessing private codes, 100 connections from 100 addresses" --attack guess --attackers 100 --attack-addresses 100
run "join-random and leave, 100 connections from one address" --attack random --attackers 100
run "creating and leaving rooms, 100 connections, 10 lobby members watching" --attack churn --attackers 100
run "1000 connections from one address" --attack connect --attackers 1000
# The create scan: the server draws every private room's code, so no create tells of a friend's
# room (the streaming rooms are private rooms of two friends); an older client names its codes,
# and each of its creates is a guess.
log="$(mktemp)"
run "creating private rooms by random codes (the create scan), 1000 connections from 250 addresses" \
  --attack create --attackers 1000 --attack-addresses 250 | tee "$log"
if ! grep -q "friends_rooms_found=0 " "$log"; then
  echo "the create scan found a friend's room" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
run "the create scan by clients of protocol 4, which name their codes, 1000 connections from 250 addresses" \
  --attack create --attackers 1000 --attack-addresses 250 --attack-protocol 4
run "lobby members that never read, 1000 connections from 10 addresses" --attack nonreader --attackers 1000 \
  --attack-addresses 10
