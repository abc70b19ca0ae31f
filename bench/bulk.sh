#!/usr/bin/env bash
# Rips an archive of 100,000 files (about 1 GiB in 2,000 directories up to 6
# deep) with rez extract, against bsdtar -xf of an uncompressed tar, unzip -q
# of a stored ZIP of the same files and a copy of the same tree by cp on
# every processor (xargs -P, the floor of what the disk takes), each into a
# fresh empty folder on the same disk, page cache warm; then the same rip
# from the window (offscreen) against rez extract in the same run, with the
# longest stall of the window's event loop. Prints each figure with its
# target. Under taskset the rip and the copy use the processors it leaves.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=bench/out/bulk
mkdir -p "$out"
[[ -f $out/bulk.rez ]] || "$build/bench/makebig" "$out/bulk.rez" "$out/bulk.paths" 100000 2000 data
if [[ ! -f $out/bulk.tar || ! -f $out/bulk.zip || ! -d $out/ref || $out/bulk.rez -nt $out/bulk.zip ]]; then
  rm -rf "$out/ref" "$out/bulk.tar" "$out/bulk.zip" && mkdir "$out/ref"
  "$build/rez" extract -q -C "$out/ref" "$out/bulk.rez"
  bsdtar -cf "$out/bulk.tar" -C "$out/ref" .
  (cd "$out/ref" && zip -0 -qr ../bulk.zip .)
fi
rez=$PWD/$build/rez
# The floor: the ripped tree copied back by cp on every processor, its
# folders made first (a cp that makes a folder another is making fails).
processors=$(nproc)
copy="cd $out/ref && find . -type d -print0 | (cd ../t && xargs -0 mkdir -p) && find . -type f -print0 | xargs -0 -P$processors -n 500 cp --parents -t ../t"

hyperfine --warmup 1 --runs 5 --export-json "$out/bulk.json" \
  --prepare "sh -c 'rm -rf $out/t && mkdir $out/t && sync'" \
  "$rez extract -q -C $out/t $out/bulk.rez" \
  "bsdtar -xf $out/bulk.tar -C $out/t" \
  "cd $out/t && unzip -q ../bulk.zip" \
  "$copy"

# The window: five whole-archive rips, each into a fresh folder beside a copy
# of the archive, against rez extract of the same archive into a fresh folder.
QT_QPA_PLATFORM=offscreen "$build/bench/ripbench" "$out/bulk.rez" "$out/win" 5 > "$out/window.txt"
hyperfine --warmup 1 --runs 5 --export-json "$out/rez.json" \
  --prepare "sh -c 'rm -rf $out/t && mkdir $out/t && sync'" \
  "$rez extract -q -C $out/t $out/bulk.rez" >/dev/null
rm -rf "$out/t" "$out/win"

python3 - "$out/bulk.json" "$out/rez.json" "$out/window.txt" "$processors" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
rez, tar, unzip, copy = (r["median"] for r in runs)
print(f"rez extract median {rez:.2f} s, bsdtar {tar:.2f} s, unzip {unzip:.2f} s; "
      f"ratio to bsdtar {rez/tar:.2f} (target <= 0.35 with 8 processors or more)")
print(f"cp on {sys.argv[4]} processors, the floor, {copy:.2f} s; ratio {rez/copy:.2f} "
      f"(target <= 1.5 with 8 processors or more)")
rez2 = json.load(open(sys.argv[2]))["results"][0]["median"]
window = dict(line.split() for line in open(sys.argv[3]))
w, gap = float(window["median_seconds"]), float(window["longest_gap_ms"])
print(f"window whole-archive rip median {w:.2f} s, rez extract {rez2:.2f} s; ratio {w/rez2:.2f} (target <= 1.1)")
print(f"longest gap between 10 ms ticks of the window's event loop: {gap:.0f} ms (target < 50)")
PY
