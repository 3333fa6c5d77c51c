#!/usr/bin/env bash
# The back-end's speed on one core: each call of the Client API under 32 kept-open connections
# (wrk), on a store seeded with PLAYERS players (bench/backend/seed.py), on SQLite and, when
# TAVO_TEST_POSTGRES_URL is set (scripts/with-postgres.sh), on PostgreSQL too.
#   bash scripts/with-postgres.sh bash bench/backend/bench-backend.sh build 1000000
# tavo-backend runs on one core (taskset) with one thread on SQLite and eight on PostgreSQL
# (each with its own connection, waiting on the database side by side); wrk runs on other cores.
set -euo pipefail
build=${1:-build}
players=${2:-1000000}
seconds=${SECONDS_PER_CALL:-10}
# CALL:CONNECTIONS: the speed goals at 32 kept-open connections, the boards' latency at 1 and 32.
calls=${CALLS:-"update:32 top10:32 health:32 top10:1 page:1 around:1 friends:1 friendsAround:1 page:32 around:32 friends:32"}
here=$(cd "$(dirname "$0")" && pwd)
backend="$build/server/backend/tavo-backend"
[ -x "$backend" ] || { echo "bench-backend: build $backend first" >&2; exit 1; }
command -v wrk >/dev/null || { echo "bench-backend: wrk is needed (apt-get install wrk)" >&2; exit 1; }
cores=$(nproc)
server_core=$((cores - 1))
client_cores="0-$((cores > 5 ? 3 : cores - 2))"
work=$(mktemp -d /tmp/tavo-backend-bench-XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  if [ -n "${pg_db:-}" ]; then psql -q "$TAVO_TEST_POSTGRES_URL" -c "DROP DATABASE IF EXISTS $pg_db" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

run_store() {
  local kind=$1 store=$2 threads=$3
  python3 "$here/seed.py" --backend "$backend" --store "$store" --players "$players"
  taskset -c "$server_core" "$backend" --store "$store" --listen 127.0.0.1:0 --threads "$threads" --rate-limit 0 \
    --max-in-flight-per-address 0 --max-connections-per-address 0 --log-level info >"$work/server.log" 2>&1 &
  pid=$!
  [ "$kind" = postgresql ] && psql -q "$store" -c "VACUUM ANALYZE" >/dev/null
  local port=""
  for _ in $(seq 1 100); do
    port=$(grep -o 'address=127.0.0.1:[0-9]*' "$work/server.log" 2>/dev/null | head -1 | cut -d: -f2 || true)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "bench-backend: the server did not start"; cat "$work/server.log"; exit 1; }
  # The request log would measure the disk: quiet from here on is the same server without it.
  kill "$pid"; wait "$pid" 2>/dev/null || true
  taskset -c "$server_core" "$backend" --store "$store" --listen "127.0.0.1:$port" --threads "$threads" --rate-limit 0 \
    --max-in-flight-per-address 0 --max-connections-per-address 0 --log-level quiet >"$work/server.log" 2>&1 &
  pid=$!
  sleep 1
  for entry in $calls; do
    local call=${entry%%:*} conns=${entry##*:} wthreads=4
    [ "$conns" -lt 4 ] && wthreads=$conns
    CALL=$call PLAYERS=$players taskset -c "$client_cores" wrk -t"$wthreads" -c"$conns" -d"${seconds}s" --latency \
      -s "$here/calls.lua" "http://127.0.0.1:$port" | grep '^RESULT' |
      sed "s/^RESULT/RESULT store=$kind players=$players connections=$conns/"
  done
  kill "$pid"; wait "$pid" 2>/dev/null || true
  pid=""
}

run_store sqlite "sqlite:$work/bench.db" "${SQLITE_THREADS:-1}"
if [ -n "${TAVO_TEST_POSTGRES_URL:-}" ]; then
  pg_db="tavo_bench_$$"
  psql -q "$TAVO_TEST_POSTGRES_URL" -c "CREATE DATABASE $pg_db" >/dev/null
  base=${TAVO_TEST_POSTGRES_URL%/*}
  run_store postgresql "$base/$pg_db" "${POSTGRES_THREADS:-8}"
fi
