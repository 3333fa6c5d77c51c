#!/usr/bin/env bash
# Measures the game in a real window under a virtual X server without a GPU, on the
# renderer SDL picks for the README's command and on the software one side by side:
# processor time on still screens and in the computer's turn, the frame rate of an
# animation, and launch to first frame and peak memory beside a bare SDL2 program on the
# same renderer. Figures are in bench/README.md.
#
#   bash bench/window-bench.sh [BUILD_DIR] [extra options for window_bench.py]
#
# Installs Xvfb (Debian package xvfb) for this measurement only; the game and CI do not
# need it.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true

if ! command -v Xvfb >/dev/null; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends xvfb
fi
cmake --build "$build" --target tavo bare_sdl_program tavo-rooms >/dev/null

# A display number nobody uses.
display=77
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

DISPLAY=":$display" SDL_AUDIODRIVER=dummy \
  python3 bench/window_bench.py --tavo "$build/tavo" --bare "$build/bench/bare_sdl_program" \
  --rooms "$build/server/rooms/tavo-rooms" --font assets/fonts/DejaVuSans.ttf "$@"
