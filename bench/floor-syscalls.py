#!/usr/bin/env python3
"""Reads `perf stat -I 1000 -x,` output of one server run and prints its system calls per
relayed update in the steady part of the run: the one-second intervals where the server was
streaming (at least half of the busiest second's calls), less the first and last of them.

Usage: floor-syscalls.py PERF-OUTPUT UPDATES-PER-SECOND
Prints: calls=... recv=... recv_eagain=... send=... epoll_wait=... epoll_ctl=... other=...
(each per relayed update; recv and send count every kind of read and write call)."""
import sys
from collections import defaultdict

RECV = {"read", "readv", "recvfrom", "recvmsg"}
SEND = {"write", "writev", "sendto", "sendmsg"}


def main():
    path, rate = sys.argv[1], float(sys.argv[2])
    per_second = defaultdict(lambda: defaultdict(float))
    for line in open(path):
        parts = line.strip().split(",")
        if len(parts) < 4 or not parts[1].replace(".", "").isdigit():
            continue
        per_second[parts[0]][parts[3]] += float(parts[1])
    seconds = [per_second[t] for t in sorted(per_second, key=float)]
    if not seconds:
        print("calls=unknown")
        return
    busiest = max(s["raw_syscalls:sys_enter"] for s in seconds)
    steady = [s for s in seconds if s["raw_syscalls:sys_enter"] >= busiest / 2][1:-1]
    if not steady:
        print("calls=unknown")
        return
    total = defaultdict(float)
    for s in steady:
        for event, count in s.items():
            total[event] += count
    updates = rate * len(steady)

    def calls(names, kind="enter"):
        return sum(total[f"syscalls:sys_{kind}_{n}"] for n in names)

    recv, send = calls(RECV), calls(SEND)
    eagain = sum(total[f"syscalls:sys_exit_{n}"] for n in RECV)
    waits, ctls = calls({"epoll_wait"}), calls({"epoll_ctl"})
    everything = total["raw_syscalls:sys_enter"]
    other = everything - recv - send - waits - ctls
    print(f"calls={everything / updates:.2f} recv={recv / updates:.2f} recv_eagain={eagain / updates:.2f} "
          f"send={send / updates:.2f} epoll_wait={waits / updates:.3f} epoll_ctl={ctls / updates:.3f} "
          f"other={other / updates:.3f} seconds={len(steady)}")


main()
