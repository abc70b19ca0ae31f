#!/usr/bin/env bash
# Bounded cost on hostile archives: rez extract of a chain of directories
# 500, 1,000 and 2,000 deep (the time should grow with the square of the
# depth at most, as creating each folder once from its parent does; creating
# every prefix of every folder grew with its cube), and rez picture of a
# 16,384 x 16,384 texture against a 512 x 512 one (written row by row, the
# peak memory should not grow with the picture), and rez list of an archive
# with a patch of 8,000, 16,000 and 32,000 directories of one name loaded over
# it (each merges into the same directory: the time should grow with the
# count, not its square); the same patches over themselves, 8,000 to 32,000
# earlier directories of one name, each of whose versions every later one
# replaces; over a directory "a" of as many files; and COUNT directories
# "a/d" of a file each over "a" holding two directories "d", the second of
# COUNT files; and COUNT directories "a" over "a" of COUNT directories, each
# holding a file that replaces one of them; and COUNT directories "a/d" over
# "a" of COUNT directories "d" (the time and memory should again grow with
# the count); and every directory asked for one by one, as a window's user
# expanding them does, of COUNT case twins "a" and "A", each holding "b",
# under a patch of "a/B" (no twin asked for walks all the others again: in
# proportion to the count).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=bench/out/bounds
mkdir -p "$out"
rez=$PWD/$build/rez

for levels in 500 1000 2000; do
  "$build/bench/makehostile" deep "$out/deep$levels.rez" "$levels"
done
hyperfine -N --warmup 1 --runs 5 --export-json "$out/deep.json" \
  --prepare "rm -rf $out/t" \
  "$rez extract -q -C $out/t $out/deep500.rez" \
  "$rez extract -q -C $out/t $out/deep1000.rez" \
  "$rez extract -q -C $out/t $out/deep2000.rez" >/dev/null
rm -rf "$out/t"

"$build/bench/makehostile" samename "$out/base.rez" 1
counts=(8000 16000 32000)
for count in "${counts[@]}"; do
  "$build/bench/makehostile" samename "$out/same$count.rez" "$count"
  "$build/bench/makehostile" bigdir "$out/big$count.rez" "$count"
  "$build/bench/makehostile" samenested "$out/nested$count.rez" "$count"
  "$build/bench/makehostile" twindirs "$out/twindirs$count.rez" "$count"
  "$build/bench/makehostile" subdirs "$out/subdirs$count.rez" "$count"
  "$build/bench/makehostile" filesover "$out/filesover$count.rez" "$count"
  "$build/bench/makehostile" twinsbelow "$out/twinsbelow$count.rez" "$count"
done
# PATCH over BASE at each count (file names, COUNT standing for the count).
over() {
  local name=$1 base=$2 patch=$3 commands=()
  for count in "${counts[@]}"; do
    commands+=("$rez list $out/${base//COUNT/$count} -a $out/${patch//COUNT/$count}")
  done
  hyperfine -N --warmup 1 --runs 5 --export-json "$out/$name.json" "${commands[@]}" >/dev/null
}
over same base.rez sameCOUNT.rez
over twins sameCOUNT.rez sameCOUNT.rez
over bigdir bigCOUNT.rez sameCOUNT.rez
over nested twindirsCOUNT.rez nestedCOUNT.rez
over filesover subdirsCOUNT.rez filesoverCOUNT.rez
over twinsbelow twinsbelowCOUNT.rez nestedCOUNT.rez

# The window, offscreen, expanding all of a stack whose directory "a" of
# COUNT directories has more waiting below its first: each of the others is
# merged as the tree asks for it.
"$build/bench/makehostile" firstbelow "$out/firstbelow.rez" 1
for count in "${counts[@]}"; do
  XDG_CONFIG_HOME=$out/config QT_QPA_PLATFORM=offscreen "$build/bench/stackwindowbench" 3 --expand \
    "$out/subdirs$count.rez" "$out/firstbelow.rez" 2>/dev/null
done | awk '{print $2}' > "$out/expand.txt"
"$build/bench/makehostile" twinpatch "$out/twinpatch.rez" 1
for count in "${counts[@]}"; do
  "$build/bench/makehostile" casetwins "$out/casetwins$count.rez" "$count"
  "$build/bench/mergebench" 3 "$out/casetwins$count.rez" "$out/twinpatch.rez"
done | awk '{print $2}' > "$out/casetwins.txt"

"$build/bench/makehostile" texture "$out/small.rez" 512
"$build/bench/makehostile" texture "$out/huge.rez" 16384
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
twins_kb=$(peak "$rez" list "$out/same8000.rez" -a "$out/same8000.rez")
twins_big_kb=$(peak "$rez" list "$out/same32000.rez" -a "$out/same32000.rez")
small=$(peak "$rez" picture "$out/small.rez" huge.DTX -o "$out/small.png")
huge=$(peak "$rez" picture "$out/huge.rez" huge.DTX -o "$out/huge.png")
size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%d x %d" % struct.unpack(">II", d[16:24]))' "$out/huge.png")
echo "huge picture: $size"
rm -f "$out/huge.png" "$out/small.png"

python3 - "$out" "$small" "$huge" "$twins_kb" "$twins_big_kb" <<'PY'
import json, sys
out = sys.argv[1]
medians = lambda name: [x["median"] for x in json.load(open(f"{out}/{name}.json"))["results"]]
r = medians("deep")
print(f"rez extract of a directory chain: 500 deep {r[0]*1000:.0f} ms, 1,000 deep {r[1]*1000:.0f} ms, "
      f"2,000 deep {r[2]*1000:.0f} ms; doubling the depth costs {r[1]/r[0]:.1f}x and {r[2]/r[1]:.1f}x "
      f"(target <= 4x: no worse than the square)")
twins_mb = (int(sys.argv[4]) / 1024, int(sys.argv[5]) / 1024)
stacks = [
    ("same", "with a patch of directories of one name", "target <= 2.5x: in proportion to the count"),
    ("twins", "of those patches over themselves",
     f"target <= 2.5x); peak memory 8,000 {twins_mb[0]:.1f} MB, 32,000 {twins_mb[1]:.1f} MB "
     "(target <= 4x the 8,000's: in proportion to the count"),
    ("bigdir", "of those patches over a directory of as many files", "target <= 2.5x"),
    ("nested", "of as many directories a/d over a/d and a/d of as many files", "target <= 2.5x"),
    ("filesover", "of as many directories a, each with a file replacing one of a's directories", "target <= 2.5x"),
    ("twinsbelow", "of as many directories a/d over a of as many directories d", "target <= 2.5x"),
]
for name, what, target in stacks:
    t = medians(name)
    print(f"rez list {what}: 8,000 {t[0]*1000:.0f} ms, 16,000 {t[1]*1000:.0f} ms, 32,000 {t[2]*1000:.0f} ms; "
          f"doubling the count costs {t[1]/t[0]:.1f}x and {t[2]/t[1]:.1f}x ({target})")
t = [float(line) for line in open(f"{out}/expand.txt")]
print(f"the window expanding all of those directories over a patch below the first: 8,000 {t[0]:.0f} ms, "
      f"16,000 {t[1]:.0f} ms, 32,000 {t[2]:.0f} ms; doubling the count costs {t[1]/t[0]:.1f}x and {t[2]/t[1]:.1f}x "
      f"(target <= 2.5x)")
t = [float(line) for line in open(f"{out}/casetwins.txt")]
print(f"every directory asked for one by one, of as many case twins a and A under a patch of a/B: 8,000 {t[0]:.0f} ms, "
      f"16,000 {t[1]:.0f} ms, 32,000 {t[2]:.0f} ms; doubling the count costs {t[1]/t[0]:.1f}x and {t[2]/t[1]:.1f}x "
      f"(target <= 2.5x)")
small, huge = int(sys.argv[2]), int(sys.argv[3])
print(f"rez picture peak memory: 512 x 512 {small/1024:.1f} MB, 16,384 x 16,384 {huge/1024:.1f} MB; "
      f"ratio {huge/small:.2f} (target: bounded, <= 2; the whole picture would take {16384*16384*3/1e6:.0f} MB)")
PY
