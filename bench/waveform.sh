#!/usr/bin/env bash
# How soon the inspector's sound pane draws the waveform of a 10-minute
# 44.1 kHz stereo IMA ADPCM sound: from the entry shown until the waveform
# is painted (decoded whole on a worker thread), and the event loop's
# longest stall meanwhile; offscreen, ten runs. The peer, in the same run:
# sox reading the same sound through to its statistics (sox -n stat), the
# least any tool does to look at every sample. Prints the figures with
# their targets and the ratio to the peer.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=bench/out/waveform
mkdir -p "$out"
[[ -f $out/second.wav ]] || sox -D -r 44100 -n -c 2 -e ima-adpcm "$out/second.wav" synth 1 sine 300-5000 pinknoise vol 0.9

QT_QPA_PLATFORM=offscreen "$build/bench/waveformbench" "$out/second.wav" 10 10 >"$out/runs.txt"
# The same ten minutes as a WAV file of its own, for sox.
python3 - "$out/second.wav.rez" "$out/rain.wav" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
start = data.index(b"RIFF")
size = int.from_bytes(data[start + 4:start + 8], "little") + 8
open(sys.argv[2], "wb").write(data[start:start + size])
PY
: >"$out/sox.txt"
for _ in $(seq 5); do
  python3 -c 'import subprocess, sys, time
t = time.perf_counter(); subprocess.run(["sox", sys.argv[1], "-n", "stat"], check=True, capture_output=True)
print((time.perf_counter() - t) * 1000)' "$out/rain.wav" >>"$out/sox.txt"
done
python3 - "$out/runs.txt" "$out/sox.txt" <<'PY'
import statistics, sys
drawn, stalls = [], []
for line in open(sys.argv[1]):
    _, ms, _, stall = line.split()
    drawn.append(float(ms)); stalls.append(int(stall))
sox = statistics.median(float(l) for l in open(sys.argv[2]))
drawn.sort()
print(f"waveform of a 10-minute sound drawn: median {statistics.median(drawn):.1f} ms, slowest {drawn[-1]:.1f} ms "
      f"of {len(drawn)} (target < 200 ms)")
print(f"  the event loop's longest stall meanwhile: {max(stalls)} ms (target < 50 ms)")
print(f"  peer, sox reading the same sound to its statistics: median {sox:.1f} ms; "
      f"ratio {statistics.median(drawn) / sox:.2f}x")
PY
