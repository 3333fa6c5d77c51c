#!/usr/bin/env python3
"""Window measurements of the game (run through window-bench.sh, which sets up the display).

- cpu: processor time (user + system, from /proc/PID/stat) per second of wall time on a still
  screen, measured after a settling time; with --rooms, also on the room list connected to a
  tavo-rooms on loopback (a live connection, polled while the screen is still).
- animation: frames drawn per second during the splash screen's loading bar, from the
  game's own count in its log.
- launch: launch to the first presented frame (both programs print CLOCK_MONOTONIC when
  they present it) and peak resident memory (wait4's ru_maxrss), the game and the bare SDL2
  program run alternately, side by side.
"""
import argparse
import json
import os
import socket
import re
import signal
import statistics
import subprocess
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def frame_line(data_dir):
    try:
        with open(os.path.join(data_dir, "tavo.log")) as f:
            lines = [l for l in f if "frames run and" in l]
    except OSError:
        return None
    if not lines:
        return None
    m = re.search(r"(\d+) frames run and (\d+) drawn in ([\d.]+) s", lines[-1])
    return (int(m.group(1)), int(m.group(2)), float(m.group(3))) if m else None


def stop(proc):
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def still_screen_cpu(tavo, scene, settle, seconds, rooms_address=None):
    with tempfile.TemporaryDirectory() as data:
        if rooms_address:
            with open(os.path.join(data, "deployment.json"), "w") as f:
                json.dump({"rooms": {"address": rooms_address}}, f)
        args = [tavo, "--data-dir", data, "--seed", "5"] + (["--scene", scene] if scene else [])
        proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(settle)
        t0, c0 = time.monotonic(), cpu_ticks(proc.pid)
        time.sleep(seconds)
        t1, c1 = time.monotonic(), cpu_ticks(proc.pid)
        stop(proc)
        frames = frame_line(data)
    share = (c1 - c0) / TICKS / (t1 - t0) * 100
    return share, frames


def animation_rate(tavo, seconds):
    with tempfile.TemporaryDirectory() as data:
        proc = subprocess.Popen([tavo, "--data-dir", data, "--seed", "5"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        stop(proc)
        return frame_line(data)


def launch(args, env=None):
    t0 = time.monotonic_ns()
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            env=dict(os.environ, **(env or {})))
    first = None
    for line in proc.stdout:
        if line.startswith("first-frame-monotonic-ns="):
            first = int(line.split("=", 1)[1])
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if first is None or proc.returncode != 0:
        raise SystemExit(f"{args[0]} did not show a frame (exit {proc.returncode})")
    return (first - t0) / 1e6, usage.ru_maxrss / 1024


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavo", required=True)
    ap.add_argument("--bare", required=True)
    ap.add_argument("--font", required=True)
    ap.add_argument("--rooms", help="tavo-rooms program: also measure the room list connected to it")
    ap.add_argument("--seconds", type=float, default=30, help="wall time of each still-screen measurement")
    ap.add_argument("--settle", type=float, default=3)
    ap.add_argument("--runs", type=int, default=7, help="launches of each program")
    ap.add_argument("--only", choices=["cpu", "animation", "launch"], action="append")
    a = ap.parse_args()
    only = set(a.only or ["cpu", "animation", "launch"])

    print(f"renderer: SDL_RENDER_DRIVER={os.environ.get('SDL_RENDER_DRIVER', '')} DISPLAY={os.environ.get('DISPLAY', '')}")
    if "cpu" in only:
        cases = [("MainMenu", "main menu, still", None), ("SampleScene", "match screen, waiting for a tap", None)]
        server = None
        if a.rooms:
            port = free_port()
            server = subprocess.Popen([a.rooms, "--listen", f"127.0.0.1:{port}", "--region", "local", "--log-level",
                                       "quiet"])
            time.sleep(0.5)
            cases.append(("CustomMatchmakingLobby", "room list, connected to tavo-rooms", f"ws://127.0.0.1:{port}"))
        for scene, what, address in cases:
            share, frames = still_screen_cpu(a.tavo, scene, a.settle, a.seconds, address)
            extra = ""
            if frames:
                run, drawn, secs = frames
                extra = f"; {run / secs:.1f} frames run and {drawn / secs:.1f} drawn a second over the whole run"
            print(f"cpu  {what:34s} {share:6.2f} % of one core over {a.seconds:.0f} s{extra}")
        if server:
            stop(server)
    if "animation" in only:
        frames = animation_rate(a.tavo, 4)
        if frames:
            run, drawn, secs = frames
            print(f"animation  splash loading bar: {run / secs:.1f} frames run and {drawn / secs:.1f} drawn a second "
                  f"({run} run, {drawn} drawn in {secs:.2f} s)")
    if "launch" in only:
        # The game draws with the software renderer straight into an X11 shared-memory
        # window surface; SDL's default for a bare program sends that surface through
        # software OpenGL. The bare program runs both ways.
        kinds = {
            "game": ([a.tavo, "--quit-after-frames", "1", "--seed", "5"], None),
            "bare SDL2, SDL's default window surface": ([a.bare, a.font], None),
            "bare SDL2, the game's window surface": ([a.bare, a.font], {"SDL_FRAMEBUFFER_ACCELERATION": "0"}),
        }
        results = {k: [] for k in kinds}
        with tempfile.TemporaryDirectory() as data:
            for i in range(a.runs + 1):
                for name, (args, env) in kinds.items():
                    if name == "game":
                        args = args + ["--data-dir", data]
                    r = launch(args, env)
                    if i > 0:  # the first round warms the file cache
                        results[name].append(r)
        game_ms = statistics.median(x[0] for x in results["game"])
        game_mib = statistics.median(x[1] for x in results["game"])
        print(f"launch to first frame and peak resident memory, median of {a.runs} alternating runs:")
        for name, runs in results.items():
            ms = statistics.median(x[0] for x in runs)
            mib = statistics.median(x[1] for x in runs)
            ratio = "" if name == "game" else f"   game / this: {game_ms / ms:.2f}x time, {game_mib / mib:.2f}x memory"
            print(f"  {name:42s} {ms:7.1f} ms {mib:7.1f} MiB{ratio}")

if __name__ == "__main__":
    main()
