#!/usr/bin/env bash
# Containing: in the Find window, offscreen, over the bulk benchmark's
# archive (100,000 files, about 1 GiB), page cache warm, beside rez grep -l
# of the same search in one run, taken in turns: the search's time from the
# keystroke to its end (median of seven) and its ratio to rez grep -l, the longest stall
# of the event loop meanwhile, and the time to the first result when the
# archive's first file holds the pattern. Prints each against its target.
# Uses bench/grep.sh's archive (made here if missing), or BULK.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
bulk=${BULK:-bench/out/bulk/bulk.rez}
out=bench/out/findcontent
mkdir -p "$out"
if [[ ! -f $bulk ]]; then
  mkdir -p "$(dirname "$bulk")"
  "$build/bench/makebig" "$bulk" "${bulk%.rez}.paths" 100000 2000 data
fi
export QT_QPA_PLATFORM=offscreen
# Three bytes of the noise the files hold: in 140 of them, so that most are
# read to their end.
pattern=${PATTERN:-rez}
# Eight bytes of the file that lies first in the archive, from its 1,000th
# on (the files are larger than that): a match early in the reading.
read -r position size < <("$build/rez" list --json "$bulk" | python3 -c '
import json, sys
first = min((json.loads(line) for line in sys.stdin), key=lambda row: row["position"])
print(first["position"], first["size"])')
(( size >= 1008 )) || { echo "the first file is too small: $size bytes" >&2; exit 1; }
early=$(dd if="$bulk" bs=1 skip=$((position + 1000)) count=8 status=none | od -An -tx1 | tr -s ' \n' ' ')

cat "$bulk" > /dev/null
# The two taken in turns, so that the machine's moods fall on both alike.
python3 - "$build" "$bulk" "$pattern" "$early" <<'PY'
import statistics, subprocess, sys, time
build, bulk, pattern, early = sys.argv[1:5]
def window(*args):
    run = subprocess.run([f"{build}/bench/findbench", "content", bulk, *args], capture_output=True, text=True, check=True)
    return {key: float(value) for key, value in (line.split() for line in run.stdout.splitlines())}
# Containing: ignores case unless Match Case is ticked: rez grep -i is the same search.
named = subprocess.run([f"{build}/rez", "grep", "-l", "-i", pattern, bulk], capture_output=True,
                       text=True).stdout.splitlines()
greps, windows = [], []
for run in range(7):
    start = time.perf_counter()
    subprocess.run([f"{build}/rez", "grep", "-l", "-i", pattern, bulk], stdout=subprocess.DEVNULL)
    greps.append(time.perf_counter() - start)
    windows.append(window(pattern))
early_runs = [window(early, "hex") for run in range(5)]
rows = int(windows[0]["rows"])
if rows != len(named):
    sys.exit(f"the window found {rows} files, rez grep -l -i {len(named)}")
seconds, grep_seconds = statistics.median(r["seconds"] for r in windows), statistics.median(greps)
print(f"Containing: \"{pattern}\" over 100,000 files, {rows} found: median {seconds:.3f} s from the keystroke "
      f"to the last file read; rez grep -l -i {grep_seconds:.3f} s; ratio {seconds / grep_seconds:.2f} (target <= 1.3)")
print(f"longest event-loop stall meanwhile: {max(r['longest_gap_ms'] for r in windows):.0f} ms over {len(windows)} runs "
      f"(target < 50)")
first = [r["first_result_ms"] for r in early_runs]
print(f"first result, the archive's first file holding the bytes: median {statistics.median(first):.1f} ms, "
      f"slowest {max(first):.1f} ms (target <= 100)")
PY
