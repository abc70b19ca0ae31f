#!/usr/bin/env bash
# rez cat of one 1 GiB entry against cat of a plain 1 GiB file, the page
# cache warm: to /dev/null (target: at most 1.1 x cat's time) and, for
# what a pipe costs, through one into wc -c; with rez cat's peak memory,
# which stays the same whatever the entry's size. Run after a build
# (BUILD=build by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=bench/out/cat
mkdir -p "$out"
# The entry's bytes written out, not a hole: a hole reads as one zero page
# over and over, which stays in the processor's cache and flatters the copy.
if [[ ! -f $out/big.rez ]]; then
  "$build/bench/makehostile" bigfile "$out/sparse.rez" 1024
  cp --sparse=never "$out/sparse.rez" "$out/big.rez"
  rm "$out/sparse.rez"
fi
[[ -f $out/plain.bin ]] || head -c $((1 << 30)) /dev/zero > "$out/plain.bin"
rez=$build/rez
cat "$out/big.rez" "$out/plain.bin" > /dev/null # warm
hyperfine -N --warmup 2 --runs ${RUNS:-10} --export-json "$out/null.json" --output null \
  "$rez cat $out/big.rez big.DAT" "cat $out/plain.bin" > /dev/null
hyperfine --warmup 1 --runs ${RUNS:-10} --export-json "$out/pipe.json" \
  "$rez cat $out/big.rez big.DAT | wc -c" "cat $out/plain.bin | wc -c" > /dev/null
peak_kb=$(/usr/bin/time -f '%M' "$rez" cat "$out/big.rez" big.DAT 2>&1 >/dev/null | tail -1)
python3 - "$out/null.json" "$out/pipe.json" "$peak_kb" <<'PY'
import json, sys
null = [r["median"] for r in json.load(open(sys.argv[1]))["results"]]
pipe = [r["median"] for r in json.load(open(sys.argv[2]))["results"]]
print(f"to /dev/null: rez cat of a 1 GiB entry median {null[0]*1000:.0f} ms, cat of a 1 GiB file "
      f"{null[1]*1000:.0f} ms; ratio {null[0]/null[1]:.2f} (target <= 1.1)")
print(f"through a pipe into wc -c: rez cat {pipe[0]*1000:.0f} ms, cat {pipe[1]*1000:.0f} ms; "
      f"ratio {pipe[0]/pipe[1]:.2f}")
print(f"rez cat peak memory {sys.argv[3]} KiB")
PY
