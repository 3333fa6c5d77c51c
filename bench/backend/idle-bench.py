#!/usr/bin/env python3
"""Slow and idle sockets against tavo-backend: IDLE connections that never send a byte and
SLOW ones that send a request head one byte every few seconds (slowloris), all from this
machine, while one legitimate client calls GetLeaderboard (top 10) on a kept-open connection.
Prints the legitimate calls' p50/p99/max and how many of the held sockets the server still
held at the end.

  idle-bench.py --backend BUILD/server/backend/tavo-backend [--idle 10000] [--slow 1000] [--seconds 30]
"""
import argparse
import http.client
import os
import resource
import socket
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--backend", required=True)
    ap.add_argument("--idle", type=int, default=10000)
    ap.add_argument("--slow", type=int, default=1000)
    ap.add_argument("--seconds", type=int, default=30)
    ap.add_argument("--threads", type=int, default=8)
    a = ap.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    need = a.idle + a.slow + 100
    if hard < need:
        sys.exit(f"idle-bench: this shell allows {hard} open files, {need} are needed")
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    work = tempfile.mkdtemp(prefix="tavo-idle-bench-")
    store = f"sqlite:{work}/bench.db"
    subprocess.run([sys.executable, f"{here}/seed.py", "--backend", a.backend, "--store", store, "--players", "10000"],
                   check=True)
    log = open(f"{work}/server.log", "w")
    # Every socket comes from 127.0.0.1: the per-address caps are lifted for the measurement,
    # and the head time-out is longer than the run so that the sockets stay held throughout.
    server = subprocess.Popen([a.backend, "--store", store, "--listen", "127.0.0.1:0", "--threads", str(a.threads),
                               "--max-connections-per-address", "0", "--max-connections", str(need + 1000),
                               "--head-timeout", str(a.seconds + 30), "--rate-limit", "0", "--log-level", "info"],
                              stdout=log, stderr=subprocess.STDOUT)
    port = None
    for _ in range(100):
        time.sleep(0.1)
        text = open(f"{work}/server.log").read()
        if "address=127.0.0.1:" in text:
            port = int(text.split("address=127.0.0.1:")[1].split()[0].strip('"'))
            break
    if not port:
        server.kill()
        sys.exit("idle-bench: the server did not start")
    try:
        held = []
        for _ in range(a.idle):
            s = socket.create_connection(("127.0.0.1", port))
            held.append(s)
        slow = []
        for _ in range(a.slow):
            s = socket.create_connection(("127.0.0.1", port))
            s.sendall(b"POST /Client/GetLeaderboard HTTP/1.1\r\nHost: x\r\n")
            slow.append(s)
        print(f"holding {len(held)} idle and {len(slow)} slow sockets")
        legit = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        body = '{"StatisticName":"Default","StartPosition":0,"MaxResultsCount":10}'
        headers = {"Content-Type": "application/json", "X-Authorization": "bench-ticket-1"}
        times = []
        failures = 0
        end = time.time() + a.seconds
        next_drip = time.time() + 3
        while time.time() < end:
            t = time.perf_counter()
            try:
                legit.request("POST", "/Client/GetLeaderboard", body, headers)
                r = legit.getresponse()
                r.read()
                if r.status != 200:
                    failures += 1
            except Exception:
                failures += 1
                legit = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            times.append((time.perf_counter() - t) * 1000)
            if time.time() >= next_drip:
                for s in slow:
                    try:
                        s.send(b"X")
                    except OSError:
                        pass
                next_drip = time.time() + 3
            time.sleep(0.005)
        # Still held: a socket the server closed reads as end of file at once.
        still = 0
        for s in held + slow:
            s.setblocking(False)
            try:
                if s.recv(1) == b"":
                    continue
            except BlockingIOError:
                still += 1
                continue
            except OSError:
                continue
        times.sort()
        p = lambda q: times[min(len(times) - 1, int(len(times) * q))]
        print(f"RESULT idle={a.idle} slow={a.slow} calls={len(times)} failures={failures} p50_ms={p(0.5):.2f} "
              f"p99_ms={p(0.99):.2f} max_ms={times[-1]:.2f} still_held={still}/{len(held) + len(slow)}")
    finally:
        server.terminate()
        server.wait(timeout=20)
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
