#!/usr/bin/env python3
"""Window measurements of the game (run through window-bench.sh, which sets up the display).

Every measurement runs once per renderer (--renderers): "default" is what SDL picks for the
README's command (no SDL_RENDER_DRIVER; without a GPU, OpenGL on Mesa's llvmpipe, which the
game replaces by SDL's software renderer), "software" sets SDL_RENDER_DRIVER=software, and
"opengl" sets SDL_RENDER_DRIVER=opengl, which the game honours: the cost of keeping llvmpipe.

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
import ctypes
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


def renderer_env(renderer):
    env = dict(os.environ)
    env.pop("SDL_RENDER_DRIVER", None)
    if renderer != "default":
        env["SDL_RENDER_DRIVER"] = renderer
    return env


class Pointer:
    """Clicks in the X server through the XTEST extension (libXtst), as a mouse would."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("cannot open the X display for clicks")
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]

    def click(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.x11.XFlush(self.display)
        time.sleep(0.05)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XFlush(self.display)


def screen_point(logical, window, screen=(1280, 1024)):
    """Where a point of the 720x1280 screen lies on the X screen, for a centred window."""
    w, h = window
    s = min(w / 720, h / 1280)
    left, top = (screen[0] - w) / 2, (screen[1] - h) / 2
    return left + (w - 720 * s) / 2 + logical[0] * s, top + (h - 1280 * s) / 2 + logical[1] * s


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


def still_screen_cpu(tavo, scene, settle, seconds, renderer, rooms_address=None, window=(450, 800), tap=None):
    """Processor share over seconds after settle; with tap (a point of the 720x1280 screen),
    a click there first and the measurement from half a second after it. Also the peak
    resident memory of the whole run, in MiB."""
    with tempfile.TemporaryDirectory() as data:
        if rooms_address:
            with open(os.path.join(data, "deployment.json"), "w") as f:
                json.dump({"rooms": {"address": rooms_address}}, f)
        args = [tavo, "--data-dir", data, "--seed", "5", "--window", f"{window[0]}x{window[1]}"]
        args += ["--scene", scene] if scene else []
        proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=renderer_env(renderer))
        time.sleep(settle)
        if tap:
            Pointer().click(*screen_point(tap, window))
            time.sleep(0.5)
        t0, c0 = time.monotonic(), cpu_ticks(proc.pid)
        time.sleep(seconds)
        t1, c1 = time.monotonic(), cpu_ticks(proc.pid)
        proc.send_signal(signal.SIGTERM)
        _, _, usage = os.wait4(proc.pid, 0)
        proc.returncode = 0
        frames = frame_line(data)
    share = (c1 - c0) / TICKS / (t1 - t0) * 100
    return share, frames, usage.ru_maxrss / 1024


def animation_rate(tavo, seconds, renderer):
    with tempfile.TemporaryDirectory() as data:
        proc = subprocess.Popen([tavo, "--data-dir", data, "--seed", "5"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=renderer_env(renderer))
        t0, c0 = time.monotonic(), cpu_ticks(proc.pid)
        time.sleep(seconds)
        t1, c1 = time.monotonic(), cpu_ticks(proc.pid)
        stop(proc)
        return frame_line(data), (c1 - c0) / TICKS / (t1 - t0) * 100


def launch(args, env=None):
    t0 = time.monotonic_ns()
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
    first = None
    for line in proc.stdout:
        if line.startswith("first-frame-monotonic-ns="):
            first = int(line.split("=", 1)[1])
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if first is None or proc.returncode != 0:
        raise SystemExit(f"{args[0]} did not show a frame (exit {proc.returncode})")
    return (first - t0) / 1e6, usage.ru_maxrss / 1024


# The board's top-left horizontal line, in the 720x1280 screen: the player's first move.
FIRST_LINE = (120, 437)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavo", required=True)
    ap.add_argument("--bare", required=True)
    ap.add_argument("--font", required=True)
    ap.add_argument("--rooms", help="tavo-rooms program: also measure the room list connected to it")
    ap.add_argument("--seconds", type=float, default=30, help="wall time of each still-screen measurement")
    ap.add_argument("--settle", type=float, default=3)
    ap.add_argument("--runs", type=int, default=7, help="launches of each program")
    ap.add_argument("--renderers", default="default,software", help="comma-separated: default, software, opengl")
    ap.add_argument("--only", choices=["cpu", "animation", "launch"], action="append")
    a = ap.parse_args()
    only = set(a.only or ["cpu", "animation", "launch"])
    renderers = [r for r in a.renderers.split(",") if r]

    print(f"DISPLAY={os.environ.get('DISPLAY', '')}; renderers: {', '.join(renderers)} "
          "(default: what SDL picks with no SDL_RENDER_DRIVER, as the README's command runs)")
    if "cpu" in only:
        # The computer's turn: the player draws the first line, the measurement covers the
        # line's animation, the computer's thinking and its reply (6 s from 0.5 s after the tap).
        cases = [("MainMenu", "main menu, still", None, (450, 800), None, a.seconds),
                 ("SampleScene", "match, waiting for a tap, 450x800", None, (450, 800), None, a.seconds),
                 ("SampleScene", "match, waiting for a tap, 1080x1920", None, (1080, 1920), None, a.seconds),
                 ("SampleScene", "match, the computer's turn", None, (450, 800), FIRST_LINE, 6)]
        server = None
        if a.rooms:
            port = free_port()
            server = subprocess.Popen([a.rooms, "--listen", f"127.0.0.1:{port}", "--region", "local", "--log-level",
                                       "quiet"])
            time.sleep(0.5)
            cases.append(("CustomMatchmakingLobby", "room list, connected to tavo-rooms", f"ws://127.0.0.1:{port}",
                          (450, 800), None, a.seconds))
        for scene, what, address, window, tap, seconds in cases:
            for renderer in renderers:
                share, frames, peak = still_screen_cpu(a.tavo, scene, a.settle, seconds, renderer, address, window, tap)
                extra = ""
                if frames:
                    run, drawn, secs = frames
                    extra = f"; {run / secs:.1f} frames run and {drawn / secs:.1f} drawn a second over the whole run"
                print(f"cpu  {what:38s} {renderer:8s} {share:6.2f} % of one core over {seconds:.0f} s, "
                      f"peak {peak:6.1f} MiB{extra}", flush=True)
        if server:
            stop(server)
    if "animation" in only:
        for renderer in renderers:
            frames, share = animation_rate(a.tavo, 4, renderer)
            if frames:
                run, drawn, secs = frames
                print(f"animation  splash loading bar, {renderer:8s}: {share:5.1f} % of one core, {run / secs:.1f} "
                      f"frames run and {drawn / secs:.1f} drawn a second ({run} run, {drawn} drawn in {secs:.2f} s)",
                      flush=True)
    if "launch" in only:
        # Each renderer against the bare SDL2 program on the same renderer; the bare program
        # hands a software-drawn picture to the window through shared memory, as the game does.
        for renderer in renderers:
            env = renderer_env(renderer)
            bare_env = dict(env, SDL_FRAMEBUFFER_ACCELERATION="0")
            kinds = {
                "game": ([a.tavo, "--quit-after-frames", "1", "--seed", "5"], env),
                "bare SDL2": ([a.bare, a.font], bare_env),
            }
            results = {k: [] for k in kinds}
            with tempfile.TemporaryDirectory() as data:
                for i in range(a.runs + 1):
                    for name, (args, e) in kinds.items():
                        if name == "game":
                            args = args + ["--data-dir", data]
                        r = launch(args, e)
                        if i > 0:  # the first round warms the file cache
                            results[name].append(r)
            game_ms = statistics.median(x[0] for x in results["game"])
            game_mib = statistics.median(x[1] for x in results["game"])
            print(f"launch to first frame and peak resident memory, {renderer}, median of {a.runs} alternating runs:")
            for name, runs in results.items():
                ms = statistics.median(x[0] for x in runs)
                mib = statistics.median(x[1] for x in runs)
                ratio = "" if name == "game" else f"   game / this: {game_ms / ms:.2f}x time, {game_mib / mib:.2f}x memory"
                print(f"  {name:12s} {ms:7.1f} ms {mib:7.1f} MiB{ratio}", flush=True)


if __name__ == "__main__":
    main()
