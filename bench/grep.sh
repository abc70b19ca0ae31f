#!/usr/bin/env bash
# Finding the files that hold some bytes: rez grep -l over the bulk
# benchmark's archive (100,000 files, about 1 GiB), page cache warm, beside
# grep -rlF over the same files ripped into a folder (the rip is not
# counted) and cat of the archive to /dev/null, in one run. Both greps must
# name the same files. Prints the ratios with their targets.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
bulk=bench/out/bulk/bulk.rez
out=bench/out/grep
mkdir -p "$out" bench/out/bulk
[[ -f $bulk ]] || "$build/bench/makebig" "$bulk" bench/out/bulk/bulk.paths 100000 2000 data
if [[ ! -d $out/tree || $bulk -nt $out/tree ]]; then
  rm -rf "$out/tree"
  "$build/rez" extract -q -C "$out/tree" "$bulk"
fi
rez=$PWD/$build/rez
# Three bytes of the noise the files hold: in 140 of them, so that most are
# read to their end by both.
pattern=${PATTERN:-rez}

named_by_rez=$("$rez" grep -l "$pattern" "$bulk" | sort | md5sum)
named_by_grep=$(cd "$out/tree" && grep -rlF -- "$pattern" . | sed 's|^\./||' | sort | md5sum)
echo "files named: rez grep -l $("$rez" grep -l "$pattern" "$bulk" | wc -l), grep -rlF $(cd "$out/tree" && grep -rlF -- "$pattern" . | wc -l)"
[[ $named_by_rez == "$named_by_grep" ]] || { echo "the two disagree" >&2; exit 1; }

hyperfine --warmup 2 --runs 10 --ignore-failure --export-json "$out/grep.json" \
  "$rez grep -l $pattern $bulk" \
  "grep -rlF -- $pattern $out/tree" \
  "cat $bulk"

python3 - "$out/grep.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
rez, grep, cat = (r["median"] for r in runs)
print(f"rez grep -l median {rez:.2f} s, grep -rlF of the ripped tree {grep:.2f} s, cat {cat:.2f} s")
print(f"ratio to grep -rlF {rez/grep:.2f} (target <= 0.5), to cat {rez/cat:.2f} (target <= 2)")
PY
