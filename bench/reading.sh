#!/usr/bin/env bash
# Reading and listing a 1,000,000-entry archive (20,000 directories), each
# figure printed with its target:
# - rezdump against unzip -Z1 listing a stored ZIP of the same paths, and
#   rezdump's peak memory per entry above that of an empty archive;
# - rez list of it, plain, with -l, with a pattern and with -i, against
#   rezdump (which reads the archive the same way) and unzip -Z1, and the
#   peak memory per entry of each;
# - rez list of the stack benchmark's archives in load order (a base of
#   950,000 files and two patches; bench/stack.sh makes the same), plain,
#   with -l and --shadowed, against rezdump of one archive of as many
#   entries, and their peak memory per entry.
# Run after a build (BUILD=build by default); generated inputs go to
# OUT (bench/out by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
makebig=$build/bench/makebig
out=${OUT:-bench/out}
mkdir -p "$out"
if [[ ! -f $out/big.rez || ! -f $out/big.zip ]]; then
  "$makebig" "$out/big.rez" "$out/big.paths"
  python3 - "$out/big.paths" "$out/big.zip" <<'PY'
import sys, zipfile
with open(sys.argv[1]) as names, zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_STORED) as z:
    for line in names:
        z.writestr(line.rstrip("\n"), b"")
PY
fi
"$makebig" "$out/empty.rez" "$out/empty.paths" 0 0
entries=950000
stack=$out/stack-$entries
if [[ ! -f $stack/one.rez ]]; then
  mkdir -p "$stack"
  "$makebig" "$stack/base.full.rez" "$stack/base.paths" "$entries" 19000
  "$build/bench/makestack" "$stack/base.paths" "$stack"
  rm "$stack/base.full.rez"
fi
stack_entries=$(( entries + 2 * ((entries + 39) / 40) ))

rez=$build/rez
big=$out/big.rez
layers="$stack/base.rez -a $stack/patch1.rez -a $stack/patch2.rez"
# name, then command: the first two are the peers of one archive, the
# stack's is the one after the single archive's lists.
commands=(
  "rezdump" "$build/rezdump $big"
  "unzip -Z1" "unzip -Z1 $out/big.zip"
  "rez list" "$rez list $big"
  "rez list -l" "$rez list -l $big"
  "rez list '*.DTX'" "$rez list $big '*.DTX'"
  "rez list -i '*BRICK*'" "$rez list -i $big '*BRICK*'"
  "rezdump of one archive of the stack's entries" "$build/rezdump $stack/one.rez"
  "rez list of the stack" "$rez list $layers"
  "rez list -l of the stack" "$rez list -l $layers"
  "rez list --shadowed of the stack" "$rez list --shadowed $layers"
)
timed=()
for ((i = 1; i < ${#commands[@]}; i += 2)); do timed+=("${commands[$i]}"); done
hyperfine -N --warmup 2 --runs ${RUNS:-10} --export-json "$out/reading.json" "${timed[@]}"

peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }
peaks=()
for ((i = 1; i < ${#commands[@]}; i += 2)); do
  if [[ ${commands[$i]} == unzip* ]]; then peaks+=(0); continue; fi
  eval "peaks+=(\$(peak ${commands[$i]}))"
done
empty_dump_kb=$(peak "$build/rezdump" "$out/empty.rez")
empty_list_kb=$(peak "$rez" list "$out/empty.rez")
names=()
for ((i = 0; i < ${#commands[@]}; i += 2)); do names+=("${commands[$i]}"); done
python3 - "$out/reading.json" "$empty_dump_kb" "$empty_list_kb" "$stack_entries" "${peaks[@]}" -- "${names[@]}" <<'PY'
import json, sys
args = sys.argv[1:]
split = args.index("--")
runs = [r["median"] for r in json.load(open(args[0]))["results"]]
empty_dump, empty_list, stack_entries = (int(a) for a in args[1:4])
peaks = [int(p) for p in args[4:split]]
names = args[split + 1:]
dump, unzip, stack_dump = runs[0], runs[1], runs[6]
def per_entry(kb, empty, count):
    return (kb - empty) * 1024 / count
print(f"rezdump median {dump*1000:.1f} ms, unzip -Z1 median {unzip*1000:.1f} ms, ratio {dump/unzip:.3f} (target <= 0.5)")
print(f"rezdump peak memory {peaks[0]} KiB vs empty {empty_dump} KiB: "
      f"{per_entry(peaks[0], empty_dump, 1e6):.1f} bytes per entry (target <= 100)")
for i in range(2, 6):
    t = runs[i]
    print(f"{names[i]}: median {t*1000:.1f} ms, {t/dump:.2f} x rezdump (target <= 1.3), "
          f"{t/unzip:.3f} x unzip -Z1 (target <= 0.25); "
          f"{per_entry(peaks[i], empty_list, 1e6):.1f} bytes per entry (target <= 70)")
print(f"{names[6]}: median {stack_dump*1000:.1f} ms")
for i in range(7, 10):
    t = runs[i]
    print(f"{names[i]}: median {t*1000:.1f} ms, {t/stack_dump:.2f} x rezdump of one archive of as many entries "
          f"(target <= 1.3); {per_entry(peaks[i], empty_list, stack_entries):.1f} bytes per entry (target <= 70)")
PY
