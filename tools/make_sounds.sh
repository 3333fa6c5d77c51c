#!/usr/bin/env bash
# Makes every sound of the game with sox: short effects and two loops, all 16-bit 44.1 kHz
# mono WAV files under assets/sounds. The outputs are committed; run this only to remake
# or restyle them (needs the Debian package sox).
set -euo pipefail
cd "$(dirname "$0")/.."
out=assets/sounds
mkdir -p "$out/sfx" "$out/music"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Work files are 32-bit float with plenty of headroom, so layering never clips; finish
# normalises and writes the 16-bit result. -R makes noise repeat, so reruns match.
work_fmt=(-R -r 44100 -c 1 -b 32 -e floating-point)
synth() { local file=$1; shift; sox "${work_fmt[@]}" -n "$file" synth "$@" gain -12; }
mix() { local file=$1; shift; sox "${work_fmt[@]}" -m "$@" "$file"; }
join() { local file=${*: -1}; sox "${work_fmt[@]}" "${@:1:$#-1}" "$file"; }
finish() { # work_file asset_file peak_db [effects...]
  local from=$1 to=$2 peak=$3; shift 3
  sox -R "$from" -b 16 -e signed-integer "$to" "$@" norm "$peak"
}

# Notes are written as semitones from A4 (440 Hz): %3 is C5, %-21 is C3.

# A control being used: a soft wooden tick.
synth "$work/tick0.wav" 0.06 sine 1750:1100 fade h 0.001 0.06 0.05
synth "$work/tick1.wav" 0.06 sine 3500:2200 fade h 0.001 0.06 0.055
mix "$work/click.wav" -v 1 "$work/tick0.wav" -v 0.3 "$work/tick1.wav"
finish "$work/click.wav" "$out/sfx/click.wav" -6 highpass 300

# A line being drawn: a quick rising zip.
synth "$work/zip.wav" 0.17 triangle 520:1480 fade h 0.004 0.17 0.09 gain -11
synth "$work/zipair.wav" 0.17 pinknoise fade h 0.004 0.17 0.12 gain -26
mix "$work/line.wav" -v 1 "$work/zip.wav" -v 1 "$work/zipair.wav"
finish "$work/line.wav" "$out/sfx/draw_line.wav" -4

# A box being closed: a crisp snap over a small thump.
synth "$work/snap.wav" 0.14 whitenoise gain -6 fade h 0 0.14 0.13 highpass 1800
synth "$work/thump.wav" 0.14 sine 190:80 fade h 0.002 0.14 0.12
mix "$work/crack.wav" -v 0.9 "$work/snap.wav" -v 0.8 "$work/thump.wav"
finish "$work/crack.wav" "$out/sfx/crack.wav" -3

# A box picture changing: a soft boom with a rush of air.
synth "$work/boom.wav" 0.55 sine 130:38 fade q 0.005 0.55 0.5
synth "$work/rush.wav" 0.55 brownnoise fade q 0.01 0.55 0.5 lowpass 900 gain -4
mix "$work/blast.wav" -v 1 "$work/boom.wav" -v 0.8 "$work/rush.wav"
finish "$work/blast.wav" "$out/sfx/blast.wav" -2

# Notes of the bright effects: a plucked tone with a sine underneath, faded out cleanly.
note() { # file length semitone
  synth "$work/n_a.wav" "$2" pluck "%$3" fade q 0.002 "$2" "$(echo "$2 * 0.6" | bc -l)"
  synth "$work/n_b.wav" "$2" sine "%$3" fade q 0.004 "$2" "$(echo "$2 * 0.8" | bc -l)" gain -8
  mix "$1" -v 1 "$work/n_a.wav" -v 1 "$work/n_b.wav"
}

# A +2 badge: a fast rising five-note run.
i=0
for s in 3 7 10 15 19; do note "$work/pu$i.wav" 0.075 "$s"; i=$((i + 1)); done
note "$work/pu_end.wav" 0.25 22
join "$work"/pu0.wav "$work"/pu1.wav "$work"/pu2.wav "$work"/pu3.wav "$work"/pu4.wav "$work"/pu_end.wav \
  "$work/power_up.wav"
finish "$work/power_up.wav" "$out/sfx/power_up.wav" -3 lowpass 9000

# A +1 or -1 badge: a two-note chime.
note "$work/pt0.wav" 0.09 10
note "$work/pt1.wav" 0.22 17
join "$work/pt0.wav" "$work/pt1.wav" "$work/point_up.wav"
finish "$work/point_up.wav" "$out/sfx/point_up.wav" -4 lowpass 9000

# A quick-chat picture popping up: a bubble pop.
synth "$work/pop.wav" 0.08 sine 380:1250 fade h 0.002 0.08 0.05
finish "$work/pop.wav" "$out/sfx/pop_up.wav" -4

# A turn timer in its last ten seconds: a short, dry clock tick, higher and harder than
# the control click so the two are not mistaken.
synth "$work/tt0.wav" 0.045 square 2400:1900 fade h 0.0005 0.045 0.04 gain -8
synth "$work/tt1.wav" 0.045 whitenoise fade h 0 0.045 0.04 highpass 3000 gain -14
mix "$work/timer_tick.wav" -v 1 "$work/tt0.wav" -v 0.6 "$work/tt1.wav"
finish "$work/timer_tick.wav" "$out/sfx/timer_tick.wav" -8 gain -6 highpass 600

# The end of a match: a little fanfare that settles on a major chord.
note "$work/go0.wav" 0.12 3
note "$work/go1.wav" 0.12 7
note "$work/go2.wav" 0.12 10
synth "$work/go3a.wav" 0.62 pluck %15 fade q 0.002 0.62 0.5
synth "$work/go3b.wav" 0.62 pluck %19 fade q 0.002 0.62 0.5
synth "$work/go3c.wav" 0.62 pluck %22 fade q 0.002 0.62 0.5
synth "$work/go3d.wav" 0.62 sine %3 fade q 0.01 0.62 0.55 gain -6
mix "$work/go3.wav" "$work/go3a.wav" "$work/go3b.wav" "$work/go3c.wav" "$work/go3d.wav"
join "$work/go0.wav" "$work/go1.wav" "$work/go2.wav" "$work/go3.wav" "$work/game_over.wav"
finish "$work/game_over.wav" "$out/sfx/game_over.wav" -2 lowpass 9000

# The waiting room's search: two soft pings, then quiet; 2 s, so it loops seamlessly.
ping() { # file semitone
  synth "$work/p_a.wav" 0.25 sine "%$2" fade q 0.003 0.25 0.22
  synth "$work/p_b.wav" 0.25 sine "%$(($2 + 12))" fade q 0.003 0.25 0.15
  mix "$1" -v 1 "$work/p_a.wav" -v 0.25 "$work/p_b.wav"
}
ping "$work/ping0.wav" 14
ping "$work/ping1.wav" 19
synth "$work/rest.wav" 1.5 sine 0 gain -100
join "$work/ping0.wav" "$work/ping1.wav" "$work/rest.wav" "$work/search.wav"
finish "$work/search.wav" "$out/sfx/searching.wav" -6 trim 0 2.0

# The menu music: four bars at 120 beats a minute (8 s), C - Am - F - G, made of a plucked
# melody in eighths, a bass in quarters and a light beat. Every voice fades out inside its
# slot and the piece is cut at exactly 8 s, so it loops without a click.
voice() { # file slot_length type gain semitones... (r is a rest)
  local file=$1 len=$2 type=$3 gain=$4; shift 4
  local parts=() k=0
  for s in "$@"; do
    if [ "$s" = r ]; then
      synth "$work/v$k.wav" "$len" sine 0 gain -100
    else
      synth "$work/v$k.wav" "$len" "$type" "%$s" fade q 0.003 "$len" "$(echo "$len * 0.55" | bc -l)" gain "$gain"
    fi
    parts+=("$work/v$k.wav")
    k=$((k + 1))
  done
  join "${parts[@]}" "$file"
}
voice "$work/melody.wav" 0.25 pluck 0 \
  7 10 15 10 7 10 12 10 \
  7 12 15 12 7 12 10 7 \
  8 12 15 12 8 12 17 15 \
  5 10 14 10 17 14 10 r
voice "$work/bass.wav" 0.5 triangle -4 \
  -21 -21 -14 -21 \
  -24 -24 -17 -24 \
  -28 -28 -21 -28 \
  -26 -26 -19 -26
synth "$work/kick.wav" 0.5 sine 110:45 fade q 0.002 0.5 0.2 gain -2
synth "$work/hat.wav" 0.25 whitenoise gain -22 fade q 0.001 0.25 0.22 highpass 7000
synth "$work/hatrest.wav" 0.25 sine 0 gain -100
beat=()
for _ in $(seq 8); do beat+=("$work/kick.wav"); done
join "${beat[@]}" "$work/kicks.wav"
hats=()
for _ in $(seq 16); do hats+=("$work/hatrest.wav" "$work/hat.wav"); done
join "${hats[@]}" "$work/hats.wav"
mix "$work/menu.wav" -v 1 "$work/melody.wav" -v 0.7 "$work/bass.wav" -v 0.45 "$work/kicks.wav" -v 0.5 "$work/hats.wav"
finish "$work/menu.wav" "$out/music/menu_loop.wav" -3 lowpass 5000 trim 0 8.0

ls -l "$out"/sfx "$out"/music
