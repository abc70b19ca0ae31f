#!/usr/bin/env bash
# Compare With... in the Find window (offscreen), from the command to the
# rows shown, against rez diff -q of the same two archives: bench/diff.sh's
# bulk archive (100,000 files, about 1 GiB) and its patched copy, made as
# that script makes them, page cache warm, in turns. Prints the medians and
# the ratio with its target. BULK names another bulk archive to reuse.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
bulk=${BULK:-bench/out/bulk/bulk.rez}
out=bench/out/diff
mkdir -p "$out" "$(dirname "$bulk")"
[[ -f $bulk ]] || "$build/bench/makebig" "$bulk" "$(dirname "$bulk")/bulk.paths" 100000 2000 data
[[ -f $out/patched.rez && ! $bulk -nt $out/patched.rez ]] || "$build/bench/diffbig" "$bulk" "$out/patched.rez"
export QT_QPA_PLATFORM=offscreen

python3 - "$build" "$bulk" "$out/patched.rez" <<'PY'
import statistics, subprocess, sys, time
build, old, new = sys.argv[1:]
window, rez = [], []
subprocess.run([f"{build}/rez", "diff", "-q", old, new])  # the page cache, warm
for turn in range(7):
    started = time.perf_counter()
    subprocess.run([f"{build}/rez", "diff", "-q", old, new])  # 1: they differ
    rez.append(time.perf_counter() - started)
    line = subprocess.run([f"{build}/bench/comparewithbench", old, new], capture_output=True, text=True,
                          check=True).stdout.split()
    window.append(float(line[1]))
    rows = int(line[3])
w, r = statistics.median(window), statistics.median(rez)
print(f"Compare With... of 100,000 files, {rows} changed rows shown: median {w:.2f} s; "
      f"rez diff -q of the same {r:.2f} s; ratio {w / r:.2f} (target <= 1.3)")
PY
