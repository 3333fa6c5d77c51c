#!/usr/bin/env python3
"""Fills a tavo-backend store with players for the back-end benchmarks.

  seed.py --backend BUILD/server/backend/tavo-backend --store sqlite:/tmp/bench.db --players 1000000
  seed.py --backend ... --store postgresql://USER@127.0.0.1:PORT/DB --players 1000000

Every player has a display name and a best value of the statistic "Default". Player 0
("bench-owner") has 1,000 friends. Session tickets "bench-ticket-0" .. "bench-ticket-999" log in
players 0 to 999 for the title given (default TAVO). The store's tables are made by starting
tavo-backend on it once; an existing store is refused (the benchmark wants a known board).
"""
import argparse
import hashlib
import os
import random
import re
import subprocess
import sys
import time

TICKETS = 1000
FRIENDS = 1000


def make_schema(backend, store):
    proc = subprocess.Popen([backend, "--store", store, "--listen", "127.0.0.1:0", "--log-level", "info"],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    deadline = time.time() + 30
    for line in proc.stdout:
        if "event=listening" in line:
            break
        if time.time() > deadline:
            break
    proc.terminate()
    proc.wait(timeout=10)


def ticket_hash(title, i):
    return hashlib.sha256(f"{title}\nbench-ticket-{i}".encode()).hexdigest()


def seed_sqlite(path, players, title, rng):
    import sqlite3
    db = sqlite3.connect(path)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA synchronous=OFF")
    now = int(time.time() * 1000)
    batch = 50000
    with db:
        for start in range(0, players, batch):
            rows = []
            stats = []
            for i in range(start, min(players, start + batch)):
                pid = f"{i:016X}"
                name = f"Player {i}"
                rows.append((pid, f"s{i}", name, name.lower(), now, now))
                stats.append((pid, "Default", rng.randint(0, 100000), now - rng.randint(0, 10**9)))
            db.executemany("INSERT INTO players VALUES (?, ?, ?, ?, ?, ?)", rows)
            db.executemany("INSERT INTO statistics VALUES (?, ?, ?, ?)", stats)
        db.executemany("INSERT INTO friends VALUES (?, ?)",
                       [(f"{0:016X}", f"s{j}") for j in range(1, FRIENDS + 1)])
        db.executemany("INSERT INTO sessions VALUES (?, ?, ?)",
                       [(ticket_hash(title, i), f"{i:016X}", now + 10 * 24 * 3600 * 1000) for i in range(TICKETS)])
    db.execute("ANALYZE")
    db.close()


def seed_postgres(url, players, title):
    # Made inside the server: generate_series is far faster than sending a million rows.
    sql = f"""
SET synchronous_commit = off;
BEGIN;
INSERT INTO players SELECT lpad(upper(to_hex(i)), 16, '0'), 's' || i, 'Player ' || i, 'player ' || i,
       (extract(epoch from now()) * 1000)::bigint, (extract(epoch from now()) * 1000)::bigint
  FROM generate_series(0, {players - 1}) AS i;
INSERT INTO statistics SELECT lpad(upper(to_hex(i)), 16, '0'), 'Default', (random() * 100000)::bigint,
       (extract(epoch from now()) * 1000)::bigint - (random() * 1000000000)::bigint
  FROM generate_series(0, {players - 1}) AS i;
INSERT INTO friends SELECT lpad('0', 16, '0'), 's' || j FROM generate_series(1, {FRIENDS}) AS j;
INSERT INTO sessions SELECT encode(sha256(convert_to('{title}' || chr(10) || 'bench-ticket-' || i, 'UTF8')), 'hex'),
       lpad(upper(to_hex(i)), 16, '0'), (extract(epoch from now()) * 1000)::bigint + 864000000
  FROM generate_series(0, {TICKETS - 1}) AS i;
COMMIT;
ANALYZE;
"""
    subprocess.run(["psql", "-q", "-v", "ON_ERROR_STOP=1", url], input=sql, text=True, check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--backend", required=True)
    ap.add_argument("--store", required=True)
    ap.add_argument("--players", type=int, default=1000000)
    ap.add_argument("--title", default="TAVO")
    ap.add_argument("--seed", type=int, default=7)
    a = ap.parse_args()
    if a.players < TICKETS + FRIENDS + 1:
        sys.exit(f"seed.py: at least {TICKETS + FRIENDS + 1} players")
    if a.store.startswith("sqlite:") and os.path.exists(a.store[7:]):
        sys.exit(f"seed.py: {a.store[7:]} exists; the benchmark seeds a new store")
    if not re.match(r"^(sqlite:|postgresql://)", a.store):
        sys.exit("seed.py: --store is sqlite:PATH or postgresql://...")
    started = time.time()
    make_schema(a.backend, a.store)
    if a.store.startswith("sqlite:"):
        seed_sqlite(a.store[7:], a.players, a.title, random.Random(a.seed))
    else:
        seed_postgres(a.store, a.players, a.title)
    print(f"seeded {a.players} players in {time.time() - started:.0f} s")


if __name__ == "__main__":
    main()
