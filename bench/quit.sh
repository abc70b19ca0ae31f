#!/usr/bin/env bash
# How soon the program ends once its window is closed: idle, while the Find
# window's thumbnails of 48 textures of 2048 x 2048 decode, while a long
# sound plays (under a PulseAudio server of the script's own) and while a
# find over 1,000,000 files runs (and once it has listed them all, as a
# list and as thumbnails); five closes of each, timed from the close
# to the end of the process. Prints the figures with the target. Needs
# bench/reading.sh's large archive (made here if missing).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=bench/out/quit
mkdir -p "$out"
[[ -f bench/out/big.rez ]] || "$build/bench/makebig" bench/out/big.rez bench/out/big.paths
[[ -f $out/long.wav ]] || sox -D -r 44100 -n -c 2 -e signed -b 16 "$out/long.wav" synth 600 sine 440
source bench/pulse.sh
export QT_QPA_PLATFORM=offscreen
python3 - "$build/bench/quitbench" "$out" bench/out/big.rez <<'PY'
import os, statistics, subprocess, sys, tempfile, time
bench, out, big = sys.argv[1:4]
states = [("idle", big), ("thumbnails", f"{out}/gallery.rez"), ("sound", f"{out}/sound.rez"),
          ("listed", big), ("grid", big), ("find", big)]
for state, archive in states:
    times = []
    for run in range(5):
        extra = [f"{out}/long.wav"] if state == "sound" else []
        # Each run starts from no settings (none of the user's, none of the run before).
        settings = tempfile.mkdtemp(dir=os.environ["XDG_RUNTIME_DIR"])
        child = subprocess.Popen([bench, state, archive] + extra, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 text=True, env=dict(os.environ, XDG_CONFIG_HOME=settings))
        line = child.stdout.readline().split()
        child.wait()
        ended = time.monotonic_ns()
        if child.returncode != 0 or len(line) != 2:
            sys.exit(f"quitbench {state} failed (status {child.returncode})")
        times.append((ended - int(line[1])) / 1e6)
    print(f"window closed to process ended, {state}: median {statistics.median(times):.0f} ms, "
          f"slowest {max(times):.0f} ms of {len(times)} (target <= 300 ms)")
PY
