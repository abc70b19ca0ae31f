#!/usr/bin/env bash
# Rip It! of one 1 GiB entry from the window (offscreen) while a 10 ms timer
# ticks on its event loop: the longest gap between two ticks (target: under
# 50 ms, the copy going on beside the window's loop), and the rip's time
# against cp of a plain 1 GiB file on the same disk. Run after a build
# (BUILD=build by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=bench/out/singlerip
mkdir -p "$out"
[[ -f $out/big.rez ]] || "$build/bench/makehostile" bigfile "$out/big.rez" 1024
[[ -f $out/plain.bin ]] || head -c $((1 << 30)) /dev/zero > "$out/plain.bin"
cat "$out/big.rez" "$out/plain.bin" > /dev/null # warm
QT_QPA_PLATFORM=offscreen "$build/bench/singleripbench" "$out/big.rez" 5 > "$out/window.txt"
rm -f "$out/big.DAT"
hyperfine -N --warmup 1 --runs 5 --export-json "$out/cp.json" --prepare "rm -f $out/copy.bin" \
  "cp $out/plain.bin $out/copy.bin" > /dev/null
rm -f "$out/copy.bin"
python3 - "$out/window.txt" "$out/cp.json" <<'PY'
import json, sys
window = dict(line.split() for line in open(sys.argv[1]))
cp = json.load(open(sys.argv[2]))["results"][0]["median"]
w, gap = float(window["median_seconds"]), float(window["longest_gap_ms"])
print(f"Rip It! of a 1 GiB entry median {w:.2f} s, cp of a 1 GiB file {cp:.2f} s; ratio {w/cp:.2f}")
print(f"longest gap between 10 ms ticks of the window's event loop meanwhile: {gap:.0f} ms (target < 50)")
PY
