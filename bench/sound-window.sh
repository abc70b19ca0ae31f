#!/usr/bin/env bash
# How soon the window starts a sound: from Space pressed on a 10 s
# 44.1 kHz stereo IMA ADPCM entry (made by sox) in the main window's list
# until its first samples have been handed to the sound output: the
# decoding of the header and the first piece, the output's start and the
# first write. Under a PulseAudio server of the script's own with a null
# sink, in ten processes of twenty plays each; a process's first play also
# connects Qt to the server, so it is shown apart. Prints the figures with
# the target.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=bench/out/soundwindow
mkdir -p "$out"
[[ -f $out/rain.wav ]] || sox -D -r 44100 -n -c 2 -e ima-adpcm "$out/rain.wav" synth 10 sine 440

source bench/pulse.sh

: >"$out/plays.txt"
for _ in $(seq 10); do
  QT_QPA_PLATFORM=offscreen "$build/bench/soundwindowbench" "$out/rain.wav" "$out/rain.rez" 20 >>"$out/plays.txt"
done
python3 - "$out/plays.txt" <<'PY'
import statistics, sys
plays = {"first": [], "again": []}
for line in open(sys.argv[1]):
    kind, ms = line.split()
    plays[kind].append(float(ms))
again, first = sorted(plays["again"]), sorted(plays["first"])
print(f"start of playback, Space to first samples at the output: median {statistics.median(again):.2f} ms, "
      f"slowest {again[-1]:.2f} ms of {len(again)} plays (target < 20 ms)")
print(f"  a process's first play, connecting to the sound server too: median {statistics.median(first):.2f} ms, "
      f"slowest {first[-1]:.2f} ms of {len(first)} (target < 20 ms)")
PY
