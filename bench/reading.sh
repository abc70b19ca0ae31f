#!/usr/bin/env bash
# Times rezdump on a 1,000,000-entry archive against unzip -Z1 listing a
# stored ZIP of the same paths, and measures rezdump's peak memory per entry
# above that of an empty archive. Run after a build (tools/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
makebig=$build/bench/makebig
out=bench/out
mkdir -p "$out"
if [[ ! -f $out/big.rez ]]; then
  "$makebig" "$out/big.rez" "$out/big.paths"
  python3 - "$out/big.paths" "$out/big.zip" <<'PY'
import sys, zipfile
with open(sys.argv[1]) as names, zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_STORED) as z:
    for line in names:
        z.writestr(line.rstrip("\n"), b"")
PY
fi
"$makebig" "$out/empty.rez" "$out/empty.paths" 0 0

hyperfine --warmup 2 --runs 10 --export-json "$out/reading.json" \
  "$build/rezdump $out/big.rez > /dev/null" \
  "unzip -Z1 $out/big.zip > /dev/null"

peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }
big_kb=$(peak "$build/rezdump" "$out/big.rez")
empty_kb=$(peak "$build/rezdump" "$out/empty.rez")
python3 - "$out/reading.json" "$big_kb" "$empty_kb" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
rez, unzip = runs[0]["median"], runs[1]["median"]
big, empty = int(sys.argv[2]), int(sys.argv[3])
print(f"rezdump median {rez*1000:.1f} ms, unzip -Z1 median {unzip*1000:.1f} ms, ratio {rez/unzip:.3f} (target <= 0.5)")
print(f"peak memory {big} KiB vs empty {empty} KiB: {(big-empty)*1024/1e6:.1f} bytes per entry (target <= 100)")
PY
