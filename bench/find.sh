#!/usr/bin/env bash
# The Find window, offscreen: a keystroke over the 1,000,000-entry archive
# with the results sorted by Name, from the key to the results shown; a
# gallery of 10,000 textures scrolled from top to bottom, with the longest
# stall of the event loop and the thumbnails made; the peak memory of the
# flat view (every file in the Find window) against the main window alone.
# Prints each against its target. Needs bench/reading.sh's large archive
# (made here if missing); writes the gallery's archive on its first run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=bench/out
mkdir -p "$out"
[[ -f $out/big.rez ]] || "$build/bench/makebig" "$out/big.rez" "$out/big.paths"
export QT_QPA_PLATFORM=offscreen

for run in 1 2 3; do
  "$build/bench/findbench" keys "$out/big.rez" 2>/dev/null
done > "$out/find-keys.txt"
"$build/bench/findbench" gallery "$out/gallery.rez" > "$out/find-gallery.txt" 2>/dev/null
peak() { # KB at the most, the middle of three runs
  for run in 1 2 3; do
    /usr/bin/time -f %M "$build/bench/findbench" memory "$out/big.rez" "$1" 2>&1 >/dev/null | tail -1
  done | sort -n | sed -n 2p
}
echo "main $(peak main)" > "$out/find-memory.txt"
echo "flat $(peak flat)" >> "$out/find-memory.txt"

python3 - "$out/find-keys.txt" "$out/find-gallery.txt" "$out/find-memory.txt" <<'PY'
import statistics, sys
keys = [float(line.split()[-4]) for line in open(sys.argv[1]) if line.rstrip().endswith(" rows")]
gallery = dict(line.split() for line in open(sys.argv[2]))
memory = {name: int(kb) for name, kb in (line.split() for line in open(sys.argv[3]))}
print(f"keystroke to results shown, 1,000,000 entries sorted by Name: median {statistics.median(keys):.1f} ms "
      f"over {len(keys)} keys, slowest {max(keys):.1f} ms (target: median <= 30)")
seconds, made = float(gallery["seconds"]), int(gallery["thumbnails"])
print(f"10,000-texture gallery scrolled top to bottom: longest stall {gallery['longest_gap_ms']} ms (target <= 50); "
      f"{made} thumbnails in {seconds:.1f} s, {made / seconds:.0f} per second")
print(f"flat view of 1,000,000 entries: peak {memory['flat'] / 1024:.1f} MB against {memory['main'] / 1024:.1f} MB "
      f"for the main window alone; ratio {memory['flat'] / memory['main']:.2f} (target <= 1.3)")
PY
