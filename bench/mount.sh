#!/usr/bin/env bash
# rez mount, page cache warm, each figure printed with its target:
# - mounting the 1,000,000-entry archive and counting its files with
#   find MNT -type f | wc -l (unmount included), against rez list of it,
#   and against the same through fuse-zip -r of a stored ZIP of the same paths;
# - cat of a 1 GiB file through the mount against cat of the same bytes as a
#   plain file and through fuse-zip -r of a stored ZIP of it, again and again
#   on one mount: what the kernel keeps of the file is read from there, as
#   for the plain file;
# - the first cat after mounting, where the mount reads every byte from the
#   archive and hands it to the kernel, against fuse-zip's first;
# - the mount's memory once the 1,000,000 entries are mounted.
# Needs a build (BUILD=build by default) and about 3.5 GiB in bench/out.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
rez=$PWD/$build/rez
out=bench/out/mount
mkdir -p "$out"

# The reading benchmark's archive (made the same way when missing), and a
# stored ZIP of its paths as regular files (fuse-zip refuses an entry whose
# mode has no file type, as Python writes them by default).
big=bench/out/big.rez
[[ -f $big && -f bench/out/big.paths ]] || "$build/bench/makebig" "$big" bench/out/big.paths
if [[ ! -f $out/big.zip || $big -nt $out/big.zip ]]; then
  python3 - bench/out/big.paths "$out/big.zip" <<'PY'
import sys, zipfile
with open(sys.argv[1]) as names, zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_STORED) as z:
    for line in names:
        info = zipfile.ZipInfo(line.rstrip("\n"))
        info.external_attr = 0o100644 << 16
        z.writestr(info, b"")
PY
fi
# The export benchmark's archive of one 1 GiB entry, its bytes as a plain
# file, and a stored ZIP of that file.
one=bench/out/export/big.rez
if [[ ! -f $one ]]; then
  mkdir -p bench/out/export
  "$build/bench/exportbench" make "$one" 1024
fi
if [[ ! -f $out/one.zip || $one -nt $out/one.zip ]]; then
  rm -rf "$out/plain" && "$rez" extract -q -C "$out/plain" "$one"
  rm -f "$out/one.zip" && (cd "$out/plain" && zip -0 -q ../one.zip big.DAT)
fi

load_before=$(cut -d' ' -f1 /proc/loadavg)
mnt=$PWD/$out/mnt
zmnt=$PWD/$out/zmnt
mkdir -p "$mnt" "$zmnt"
unmount() { fusermount3 -u -z "$1" 2>/dev/null || true; }
trap 'unmount "$mnt"; unmount "$zmnt"' EXIT
unmount "$mnt"
unmount "$zmnt"

# Both mounts must show every file.
count() { find "$1" -type f | wc -l; }
"$rez" mount "$big" "$mnt" && rez_files=$(count "$mnt") && unmount "$mnt"
fuse-zip -r "$out/big.zip" "$zmnt" && zip_files=$(count "$zmnt") && unmount "$zmnt"
echo "files found: rez mount $rez_files, fuse-zip $zip_files"

hyperfine --warmup 1 --runs 5 --export-json "$out/find.json" \
  "$rez list $big > /dev/null" \
  "$rez mount $big $mnt && find $mnt -type f | wc -l > /dev/null; fusermount3 -u $mnt" \
  "fuse-zip -r $out/big.zip $zmnt && find $zmnt -type f | wc -l > /dev/null; fusermount3 -u $zmnt"

# The mount's resident memory with the 1,000,000 entries laid out and found.
"$rez" mount "$big" "$mnt"
count "$mnt" > /dev/null
pid=$(pgrep -n -f "mount $big $mnt")
rss_kb=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
unmount "$mnt"

# cat again and again on one mount of each, then the first cat after mounting.
"$rez" mount "$one" "$mnt"
fuse-zip -r "$out/one.zip" "$zmnt"
cmp "$mnt/big.DAT" "$out/plain/big.DAT" && cmp "$zmnt/big.DAT" "$out/plain/big.DAT" && echo "same bytes through both mounts"
hyperfine -N --warmup 2 --runs 10 --export-json "$out/cat.json" \
  "cat $out/plain/big.DAT" "cat $mnt/big.DAT" "cat $zmnt/big.DAT"
unmount "$mnt"
unmount "$zmnt"
hyperfine --runs 5 --export-json "$out/first.json" \
  --prepare "fusermount3 -u -q $mnt; $rez mount $one $mnt" "cat $mnt/big.DAT" \
  --prepare "fusermount3 -u -q $zmnt; fuse-zip -r $out/one.zip $zmnt" "cat $zmnt/big.DAT"

python3 - "$out/find.json" "$out/cat.json" "$out/first.json" "$rss_kb" "$load_before" <<'PY'
import json, sys
medians = lambda path: [r["median"] for r in json.load(open(path))["results"]]
listing, mount, fusezip = medians(sys.argv[1])
print(f"mount + find of 1,000,000 files: {mount:.2f} s, rez list {listing:.2f} s; ratio {mount/listing:.2f} (target <= 2); "
      f"fuse-zip {fusezip:.2f} s, ratio {mount/fusezip:.2f} (target < 1)")
plain, cat, zcat = medians(sys.argv[2])
print(f"cat of 1 GiB through the mount, from the page cache as the plain file's: {cat*1000:.0f} ms, plain file "
      f"{plain*1000:.0f} ms; ratio {cat/plain:.2f} (target <= 1.2); fuse-zip {zcat*1000:.0f} ms, ratio {cat/zcat:.2f} (target < 1)")
first, zfirst = medians(sys.argv[3])
print(f"the first cat after mounting, each byte read from the archive by the mount and handed to the kernel: "
      f"{first*1000:.0f} ms, {first/plain:.2f} times the plain file's (two copies more of each byte; no target); "
      f"fuse-zip's first {zfirst*1000:.0f} ms, ratio {first/zfirst:.2f} (target < 1)")
rss = int(sys.argv[4])
print(f"the mount's resident memory with 1,000,000 entries: {rss/1024:.0f} MiB, {rss*1024/1e6:.0f} bytes per entry")
with open("/proc/loadavg") as load:
    print(f"load average over a minute: {sys.argv[5]} before, {load.read().split()[0]} after "
          "(round trips to the mount wait for a free core: a busy machine slows find most)")
PY
