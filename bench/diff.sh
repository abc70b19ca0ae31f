#!/usr/bin/env bash
# What a patch changed: rez diff of the bulk benchmark's archive (100,000
# files, about 1 GiB) against a copy packed again with 1% of its files
# changed (half edited in place, half grown, which moves the data after
# them), against diff -rq of the two archives ripped into folders (the rips
# are not counted), page cache warm. Both must name the same files. Prints
# the ratio with its target.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
bulk=bench/out/bulk/bulk.rez
out=bench/out/diff
mkdir -p "$out" bench/out/bulk
[[ -f $bulk ]] || "$build/bench/makebig" "$bulk" bench/out/bulk/bulk.paths 100000 2000 data
if [[ ! -f $out/patched.rez || $bulk -nt $out/patched.rez ]]; then
  "$build/bench/diffbig" "$bulk" "$out/patched.rez"
  rm -rf "$out/old" "$out/new"
fi
if [[ ! -d $out/old || ! -d $out/new ]]; then
  rm -rf "$out/old" "$out/new"
  "$build/rez" extract -q -C "$out/old" "$bulk"
  "$build/rez" extract -q -C "$out/new" "$out/patched.rez"
fi
rez=$PWD/$build/rez

# Exit status 1 means "different" to both.
named_by_rez=$("$rez" diff "$bulk" "$out/patched.rez" | wc -l || true)
named_by_diff=$(diff -rq "$out/old" "$out/new" | wc -l || true)
echo "files named: rez diff $named_by_rez, diff -rq $named_by_diff"
[[ $named_by_rez == "$named_by_diff" ]] || { echo "the two disagree" >&2; exit 1; }

hyperfine --warmup 1 --runs 10 --ignore-failure --export-json "$out/diff.json" \
  "$rez diff -q $bulk $out/patched.rez" \
  "diff -rq $out/old $out/new"

# Processor time (user and system) too, steadier than the clock on a busy
# machine.
python3 - "$out/diff.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
rez, diff = (r["median"] for r in runs)
rez_cpu, diff_cpu = (r["user"] + r["system"] for r in runs)
print(f"rez diff median {rez:.2f} s, diff -rq of the ripped trees {diff:.2f} s; "
      f"ratio {rez/diff:.2f} (target <= 0.3)")
print(f"processor time, mean: rez diff {rez_cpu:.2f} s, diff -rq {diff_cpu:.2f} s; ratio {rez_cpu/diff_cpu:.2f}")
PY
