#!/usr/bin/env bash
# The Inspector on an entry of 1 GiB: its first rows on screen, and the
# event loop's stall when the view jumps to the end or pages down, against
# the targets; beside them `xxd | head` over the same bytes, the peer that
# also reads only what it shows, and its peak memory beside the window's.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=bench/out
mkdir -p "$out"
figures=$(/usr/bin/time -f "peak-kb %M" "$build/bench/inspectorbench" "$out" 2>&1)
first=$(awk '/^first-rows/ {print $2, $3}' <<<"$figures")
toend=$(awk '/^to-end/ {print $2, $3}' <<<"$figures")
page=$(awk '/^page-down/ {print $2, $3}' <<<"$figures")
peak=$(awk '/^peak-kb/ {print $2}' <<<"$figures")
# The peer: the first rows of the same entry (its data starts past the directory).
start=$(python3 -c "import os; print(os.path.getsize('$out/inspect-1g.rez') - (1 << 30))")
xxd_ms=$(python3 - "$out/inspect-1g.rez" "$start" <<'PY'
import subprocess, sys, time
runs = []
for _ in range(20):
    t = time.perf_counter()
    subprocess.run(f"xxd -s {sys.argv[2]} '{sys.argv[1]}' | head -n 40 > /dev/null", shell=True, check=False)
    runs.append((time.perf_counter() - t) * 1000)
runs.sort()
print(f"{runs[len(runs)//2]:.2f}")
PY
)
python3 - "$first" "$toend" "$page" "$peak" "$xxd_ms" <<'PY'
import sys
first, toend, page = (list(map(float, a.split())) for a in sys.argv[1:4])
peak_mb = int(sys.argv[4]) / 1024
xxd = float(sys.argv[5])
print(f"first rows of a 1 GiB entry on screen: median {first[0]:.2f} ms, worst {first[1]:.2f} ms (target < 50); "
      f"xxd | head {xxd:.2f} ms; ratio {first[0] / xxd:.2f}")
print(f"jump to its end: median {toend[0]:.2f} ms, worst {toend[1]:.2f} ms (target < 16)")
print(f"page down: median {page[0]:.2f} ms, worst {page[1]:.2f} ms (target < 16)")
print(f"peak memory of the whole program: {peak_mb:.1f} MB (target < 64 MB for the view)")
PY
