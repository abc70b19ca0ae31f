#!/usr/bin/env bash
# Sounds: rez sound of a 10 s 44.1 kHz stereo IMA ADPCM entry against sox
# decoding the same WAV file to 16-bit PCM, several runs in one go, each tool
# writing a fresh file (replacing one costs rez's renaming more on ext4, so
# that is shown apart); the same for Microsoft ADPCM, for comparison; then
# the core's time from the entry to the first samples for a device. Prints
# each figure with its target, the clock's and the processor's.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=bench/out/sound
mkdir -p "$out"
rez=$PWD/$build/rez

for encoding in ima-adpcm ms-adpcm; do
  sox -D -r 44100 -n -c 2 -e $encoding "$out/$encoding.wav" synth 10 sine 300-5000 pinknoise vol 0.9
  "$build/bench/sounddecode" make "$out/$encoding.wav" "$out/$encoding.rez"
  hyperfine -N --warmup 3 --runs 40 --export-json "$out/$encoding.json" \
    --prepare "rm -f $out/rez.wav $out/sox.wav" \
    "$rez sound $out/$encoding.rez sounds/step.WAV -o $out/rez.wav" \
    "sox $out/$encoding.wav -e signed -b 16 $out/sox.wav"
done
hyperfine -N --warmup 3 --runs 40 --export-json "$out/replacing.json" \
  "$rez sound $out/ima-adpcm.rez sounds/step.WAV -o $out/rez.wav" \
  "sox $out/ima-adpcm.wav -e signed -b 16 $out/sox.wav"

# Both must hold the same samples, within 1 (sox plays the padding of the
# last ADPCM block too; the fact chunk ends the sound before it).
python3 - "$out/rez.wav" "$out/sox.wav" <<'PY'
import array, sys, wave
def samples(path):
    with wave.open(path) as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 2 and w.getframerate() == 44100
        return array.array("h", w.readframes(w.getnframes()))
ours, theirs = samples(sys.argv[1]), samples(sys.argv[2])
assert len(ours) == 2 * 441000 <= len(theirs), (len(ours), len(theirs))
worst = max(abs(a - b) for a, b in zip(ours, theirs))
assert worst <= 1, worst
print(f"same samples (largest difference {worst})")
PY

"$build/bench/sounddecode" time "$out/ima-adpcm.rez" 200
"$build/bench/sounddecode" time "$out/ms-adpcm.rez" 200

python3 - "$out" <<'PY'
import json, sys
out = sys.argv[1]
def times(name):
    results = json.load(open(f"{out}/{name}.json"))["results"]
    return [(r["median"], r["user"] + r["system"]) for r in results]
for name, what, target in (("ima-adpcm", "IMA ADPCM", " (target <= 0.5)"),
                           ("ms-adpcm", "Microsoft ADPCM", ""),
                           ("replacing", "IMA ADPCM, replacing the outputs", "")):
    (rez, rezCpu), (sox, soxCpu) = times(name)
    print(f"rez sound of 10 s 44.1 kHz stereo {what}: rez {rez*1000:.1f} ms, sox {sox*1000:.1f} ms; "
          f"ratio {rez/sox:.2f}{target}; processor time (steadier on a busy machine) "
          f"{rezCpu*1000:.1f} ms against {soxCpu*1000:.1f} ms, ratio {rezCpu/soxCpu:.2f}")
print("first sample handed to the device: target < 20 ms, the core's part above; the window's part comes with the player")
PY
