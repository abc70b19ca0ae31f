#!/usr/bin/env bash
# rez list of archives in load order: a base of 950,000 files and two patches
# that replace 2.5% of them each (1,000,000 entries between the three),
# against rez list of one archive of the same 1,000,000 entries; time
# (target: at most 1.3 times) and peak memory per entry above that of an
# empty archive (target: at most 1.2 times); then the same opening in the
# window, offscreen (target: at most 1.3 times). Run after a build
# (BUILD=build by default); ENTRIES and DIRECTORIES make the base smaller
# for a quick try.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
rez=$build/rez
entries=${ENTRIES:-950000}
directories=${DIRECTORIES:-19000}
out=bench/out/stack-$entries
mkdir -p "$out"
if [[ ! -f $out/one.rez ]]; then
  "$build/bench/makebig" "$out/base.full.rez" "$out/base.paths" "$entries" "$directories"
  "$build/bench/makestack" "$out/base.paths" "$out"
  rm "$out/base.full.rez"
fi
"$build/bench/makebig" "$out/empty.rez" "$out/empty.paths" 0 0

stack="$rez list $out/base.rez -a $out/patch1.rez -a $out/patch2.rez"
one="$rez list $out/one.rez"
hyperfine --warmup 2 --runs ${RUNS:-10} --export-json "$out/stack.json" "$stack > /dev/null" "$one > /dev/null"

# The same in the window (offscreen): opening the three against the one.
windowbench=$build/bench/stackwindowbench
if [[ -x $windowbench ]]; then
  XDG_CONFIG_HOME=$out/config QT_QPA_PLATFORM=offscreen "$windowbench" 5 "$out/base.rez" "$out/patch1.rez" \
    "$out/patch2.rez" >"$out/window-stack.txt" 2>/dev/null
  XDG_CONFIG_HOME=$out/config QT_QPA_PLATFORM=offscreen "$windowbench" 5 "$out/one.rez" >"$out/window-one.txt" 2>/dev/null
fi

peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }
stack_kb=$(peak $stack)
one_kb=$(peak $one)
empty_kb=$(peak "$rez" list "$out/empty.rez")
count=$(( entries + 2 * ((entries + 39) / 40) ))
python3 - "$out/stack.json" "$stack_kb" "$one_kb" "$empty_kb" "$count" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
stack, one = runs[0]["median"], runs[1]["median"]
stack_kb, one_kb, empty_kb, count = (int(a) for a in sys.argv[2:6])
print(f"rez list of the stack median {stack*1000:.1f} ms, of one archive {one*1000:.1f} ms: "
      f"ratio {stack/one:.3f} (target <= 1.3)")
per_stack = (stack_kb - empty_kb) * 1024 / count
per_one = (one_kb - empty_kb) * 1024 / count
import os
folder = os.path.dirname(sys.argv[1])
if os.path.exists(f"{folder}/window-stack.txt"):
    w_stack = float(open(f"{folder}/window-stack.txt").read().split()[1])
    w_one = float(open(f"{folder}/window-one.txt").read().split()[1])
    print(f"opening in the window: the stack median {w_stack:.1f} ms, one archive {w_one:.1f} ms: "
          f"ratio {w_stack/w_one:.3f} (target <= 1.3)")
print(f"peak memory per entry: stack {per_stack:.1f} bytes, one archive {per_one:.1f} bytes: "
      f"ratio {per_stack/per_one:.3f} (target <= 1.2)")
PY
