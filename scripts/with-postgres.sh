#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL server: a fresh cluster in a temporary folder,
# listening on 127.0.0.1 at a free port (its socket in that folder too), with
# TAVO_TEST_POSTGRES_URL set to it. The server and the folder go away when the command ends.
# As root the server runs as the "postgres" user (PostgreSQL refuses to run as root).
# Each tavo-backend opens a connection per request thread (8 by default), and the tests start
# one back-end each, side by side: the cluster takes 400 connections rather than the usual 100.
#   bash scripts/with-postgres.sh ctest --test-dir build -L backend
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: bash scripts/with-postgres.sh COMMAND [ARGS...]" >&2
  exit 2
fi
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "with-postgres: PostgreSQL is not installed; run bash scripts/install-deps.sh" >&2
  exit 1
fi

run_as=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id postgres >/dev/null 2>&1; then
    echo "with-postgres: running as root needs the postgres user (the postgresql package makes it)" >&2
    exit 1
  fi
  run_as=(runuser -u postgres --)
fi

dir=$(mktemp -d /tmp/tavo-postgres-XXXXXX)
if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; fi

# A port nobody listens on.
port=""
for _ in $(seq 1 50); do
  candidate=$(( 20000 + RANDOM % 20000 ))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
    port=$candidate
    break
  fi
done
if [ -z "$port" ]; then
  echo "with-postgres: no free port found" >&2
  exit 1
fi

cleanup() {
  "${run_as[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT

"${run_as[@]}" "$bindir/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; exit 1; }
"${run_as[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
  -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=400" \
  start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }

export TAVO_TEST_POSTGRES_URL="postgresql://postgres@127.0.0.1:$port/postgres"
echo "with-postgres: PostgreSQL on 127.0.0.1:$port for: $*"
set +e
"$@"
status=$?
set -e
exit $status
