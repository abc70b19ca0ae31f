#!/usr/bin/env bash
# Rips a 1 GiB entry and, in the same run, copies a 1 GiB file on the same
# disk with cp, page cache warm; prints the ratio of the median times.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=bench/out/export
mkdir -p "$out"
[[ -f $out/big.rez ]] || "$build/bench/exportbench" make "$out/big.rez" 1024
[[ -f $out/plain.bin ]] || head -c $((1024 * 1024 * 1024)) "$out/big.rez" > "$out/plain.bin"

hyperfine --warmup 1 --runs 11 --prepare sync --export-json "$out/export.json" \
  "$build/bench/exportbench rip $out/big.rez" \
  "cp $out/plain.bin $out/copy.bin"
cmp -n $((1024 * 1024 * 1024)) <(tail -c +140 "$out/big.rez") "$out/big.DAT" && echo "ripped bytes match"
python3 - "$out/export.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
rip, cp = runs[0]["median"], runs[1]["median"]
print(f"rip median {rip*1000:.0f} ms, cp median {cp*1000:.0f} ms, ratio {rip/cp:.3f} (target <= 1.05)")
PY
rm -f "$out/copy.bin"
