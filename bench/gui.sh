#!/usr/bin/env bash
# Opening and listing in the real window (offscreen), decoding and painting a
# texture; prints the figures against their targets. Needs bench/reading.sh's
# large archive (made here if missing).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=bench/out
mkdir -p "$out"
[[ -f $out/big.rez ]] || "$build/bench/makebig" "$out/big.rez" "$out/big.paths"

hyperfine --warmup 2 --runs 10 --export-json "$out/rezdump.json" "$build/rezdump $out/big.rez > /dev/null" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/guibench" "$out/big.rez" --benchmark_format=json --benchmark_out="$out/gui.json" \
  --benchmark_out_format=json >/dev/null 2>&1
python3 - "$out/rezdump.json" "$out/gui.json" <<'PY'
import json, sys
rezdump = json.load(open(sys.argv[1]))["results"][0]["median"] * 1000
runs = {b["name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[2]))["benchmarks"]}
open_ms = runs["BM_OpenMillionEntries"]
print(f"open 1,000,000 entries in the window: {open_ms:.1f} ms; rezdump {rezdump:.1f} ms; ratio {open_ms/rezdump:.2f} (target <= 1.5)")
print(f"list 500,000 entries: {runs['BM_ListHalfMillionEntries']:.1f} ms (target < 50)")
print(f"decode 513 x 513: {runs['BM_Decode513']:.2f} ms (target <= 5)")
print(f"paint 513 x 513: {runs['BM_Paint513']:.2f} ms (target <= 5)")
PY
