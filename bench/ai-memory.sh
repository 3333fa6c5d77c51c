#!/usr/bin/env bash
# Peak memory of a whole offline match at each computer level, with the hint asked before
# every pass of the player's taps: a headless run of the match script, its peak resident
# memory from /usr/bin/time. Usage: bash bench/ai-memory.sh BUILD_DIR [LEVEL...]
set -euo pipefail
build=${1:?usage: bench/ai-memory.sh BUILD_DIR [LEVEL...]}
shift
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=(Normal Hard Expert)
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The whole-match script with a tap on the hint before each pass of taps.
awk '/^tap-if LineH_0_0$/ { print "tap-if ShowHint"; print "wait 0.5" } { print }' \
  "$here/tests/scripts/match-whole.tavo" > "$work/hinted.tavo"
for level in "${levels[@]}"; do
  mkdir -p "$work/$level"
  printf '{\n  "ComputerLevel": "%s"\n}\n' "$level" > "$work/$level/settings.json"
  /usr/bin/time -f "%M %e" -o "$work/$level.time" "$build/tavo" --headless --seed 1 --data-dir "$work/$level" \
    --scene SampleScene --script "$work/hinted.tavo" > "$work/$level.out" 2>&1 || {
    echo "$level: the match script failed:"; tail -5 "$work/$level.out"; exit 1; }
  read -r kib seconds < "$work/$level.time"
  echo "$level: peak $((kib / 1024)) MiB, $seconds s, $(grep -o 'OppScore=[0-9-]*' "$work/$level.out" | tail -1)"
done
