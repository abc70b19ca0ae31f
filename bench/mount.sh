#!/usr/bin/env bash
# rez mount, page cache warm, each figure printed with its target:
# - mounting the 1,000,000-entry archive and counting its files with
#   find MNT -type f | wc -l (unmount included), against squashfuse_ll over
#   a squashfs image of the same paths, bindfs over a tmpfs copy of them
#   (what any FUSE file system pays for the walk: the floor), fuse-zip -r
#   of a stored ZIP of them, and rez list of the archive;
# - cat of a 1 GiB file through the mount against cat of the same bytes as
#   a plain file and through squashfuse over a squashfs image of it (and
#   fuse-zip -r of a stored ZIP of it), again and again on one mount: what
#   the kernel keeps of the file is read from there, as for the plain file;
# - the first cat after mounting, where the mount reads every byte from the
#   archive and hands it to the kernel, against squashfuse's and fuse-zip's;
# - the mount's memory once the 1,000,000 entries are mounted.
# Needs a build (BUILD=build by default), root for the tmpfs, and about
# 5 GiB in OUT (bench/out by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
case $build in /*) rez=$build/rez ;; *) rez=$PWD/$build/rez ;; esac
base=${OUT:-bench/out}
out=$base/mount
mkdir -p "$out"
case $out in /*) ;; *) out=$PWD/$out ;; esac

# The reading benchmark's archive (made the same way when missing), and a
# stored ZIP of its paths as regular files (fuse-zip refuses an entry whose
# mode has no file type, as Python writes them by default).
big=$base/big.rez
[[ -f $big && -f $base/big.paths ]] || "$build/bench/makebig" "$big" "$base/big.paths"
if [[ ! -f $out/big.zip || $big -nt $out/big.zip ]]; then
  python3 - "$base/big.paths" "$out/big.zip" <<'PY'
import sys, zipfile
with open(sys.argv[1]) as names, zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_STORED) as z:
    for line in names:
        info = zipfile.ZipInfo(line.rstrip("\n"))
        info.external_attr = 0o100644 << 16
        z.writestr(info, b"")
PY
fi
# The same paths as empty files in a tmpfs (bindfs shows that folder), and
# a squashfs image of them.
files=$out/files
mkdir -p "$files"
unmount() { fusermount3 -u -z "$1" 2>/dev/null || true; }
mountpoint -q "$files" || mount -t tmpfs -o size=2g,nr_inodes=2000000 tmpfs "$files"
trap 'umount "$files" 2>/dev/null || true' EXIT
python3 - "$base/big.paths" "$files" <<'PY'
import os, sys
root = sys.argv[2]
made = set()
with open(sys.argv[1]) as names:
    for line in names:
        path = line.rstrip("\n")
        folder = os.path.dirname(path)
        if folder and folder not in made:
            os.makedirs(os.path.join(root, folder), exist_ok=True)
            made.add(folder)
        open(os.path.join(root, path), "wb").close()
PY
if [[ ! -f $out/big.sqfs || $big -nt $out/big.sqfs ]]; then
  mksquashfs "$files" "$out/big.sqfs" -noappend -no-progress -quiet
fi
# The export benchmark's archive of one 1 GiB entry, its bytes as a plain
# file, a stored ZIP of that file and a squashfs image of it whose data is
# not compressed, as the archive's is not.
one=$base/export/big.rez
if [[ ! -f $one ]]; then
  mkdir -p "$base/export"
  "$build/bench/exportbench" make "$one" 1024
fi
if [[ ! -f $out/one.zip || $one -nt $out/one.zip ]]; then
  rm -rf "$out/plain" && "$rez" extract -q -C "$out/plain" "$one"
  rm -f "$out/one.zip" && (cd "$out/plain" && zip -0 -q ../one.zip big.DAT)
fi
if [[ ! -f $out/one.sqfs || $one -nt $out/one.sqfs ]]; then
  mksquashfs "$out/plain" "$out/one.sqfs" -noappend -no-progress -quiet -noI -noD -noF -noX
fi

load_before=$(cut -d' ' -f1 /proc/loadavg)
mnt=$out/mnt
zmnt=$out/zmnt
smnt=$out/smnt
bmnt=$out/bmnt
mkdir -p "$mnt" "$zmnt" "$smnt" "$bmnt"
trap 'unmount "$mnt"; unmount "$zmnt"; unmount "$smnt"; unmount "$bmnt"; umount "$files" 2>/dev/null || true' EXIT
for m in "$mnt" "$zmnt" "$smnt" "$bmnt"; do unmount "$m"; done

# Every mount must show every file.
count() { find "$1" -type f | wc -l; }
"$rez" mount "$big" "$mnt" && rez_files=$(count "$mnt") && unmount "$mnt"
squashfuse_ll "$out/big.sqfs" "$smnt" && squash_files=$(count "$smnt") && unmount "$smnt"
bindfs "$files" "$bmnt" && bind_files=$(count "$bmnt") && unmount "$bmnt"
fuse-zip -r "$out/big.zip" "$zmnt" && zip_files=$(count "$zmnt") && unmount "$zmnt"
echo "files found: rez mount $rez_files, squashfuse_ll $squash_files, bindfs $bind_files, fuse-zip $zip_files"

hyperfine --warmup 1 --runs ${RUNS:-5} --export-json "$out/find.json" \
  "$rez list $big > /dev/null" \
  "$rez mount $big $mnt && find $mnt -type f | wc -l > /dev/null; fusermount3 -u $mnt" \
  "squashfuse_ll $out/big.sqfs $smnt && find $smnt -type f | wc -l > /dev/null; fusermount3 -u $smnt" \
  "bindfs $files $bmnt && find $bmnt -type f | wc -l > /dev/null; fusermount3 -u $bmnt"
# fuse-zip takes a minute for it: once.
hyperfine --runs 1 --export-json "$out/find-zip.json" \
  "fuse-zip -r $out/big.zip $zmnt && find $zmnt -type f | wc -l > /dev/null; fusermount3 -u $zmnt"

# The mount's resident memory with the 1,000,000 entries laid out and found.
"$rez" mount "$big" "$mnt"
count "$mnt" > /dev/null
pid=$(pgrep -n -f "mount $big $mnt")
rss_kb=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
unmount "$mnt"
umount "$files"

# cat again and again on one mount of each. A FUSE file's page cache is
# held in 4 KiB pages, each looked up and copied alone, so a read from it
# is as quick as those pages lie close together in memory, which is the
# kernel's doing, not the mount's: the first to fill a cache after memory
# was freed gets its scattered pages. So each cache is filled anew, one
# after another, right after the kernel was asked to put its free memory
# together (where this user may ask), the plain file's dropped first and
# the archive and the image read whole before (what the kernel reads of
# them meanwhile takes pages of its own); three rounds of that, and the
# medians of all. Each round tells how many pages of each cache lie right
# after the one before (of 65,536; root sees it).
settle() { [[ -w /proc/sys/vm/compact_memory ]] && echo 1 > /proc/sys/vm/compact_memory || true; }
drop() { python3 -c "import os, sys; os.posix_fadvise(os.open(sys.argv[1], os.O_RDONLY), 0, 0, os.POSIX_FADV_DONTNEED)" "$1"; }
adjacent() {
  python3 - "$1" <<'PY' 2>/dev/null || echo "?"
import mmap, os, struct, sys
path = os.path.realpath(sys.argv[1])
size = min(os.path.getsize(path), 256 << 20)
with open(path, "rb") as f:
    m = mmap.mmap(f.fileno(), size, prot=mmap.PROT_READ)
    for at in range(0, size, 4096):
        m[at]
    start = next(int(l.split("-")[0], 16) for l in open("/proc/self/maps") if l.rstrip().endswith(path))
    with open("/proc/self/pagemap", "rb") as pagemap:
        pagemap.seek(start // 4096 * 8)
        pages = [e & ((1 << 55) - 1) for e in struct.unpack(f"{size // 4096}Q", pagemap.read(size // 4096 * 8))]
print(sum(b == a + 1 for a, b in zip(pages, pages[1:])) if any(pages) else "?")
PY
}
for round in 1 2 3; do
  drop "$out/plain/big.DAT" && settle && cat "$out/plain/big.DAT" > /dev/null
  cat "$one" > /dev/null && "$rez" mount "$one" "$mnt" && settle && cat "$mnt/big.DAT" > /dev/null
  cat "$out/one.sqfs" > /dev/null && squashfuse "$out/one.sqfs" "$smnt" && settle && cat "$smnt/big.DAT" > /dev/null
  if [[ $round == 1 ]]; then
    for m in "$mnt" "$smnt"; do cmp "$m/big.DAT" "$out/plain/big.DAT"; done && echo "same bytes through both mounts"
  fi
  echo "round $round: pages next to the one before: plain file $(adjacent "$out/plain/big.DAT"), rez mount" \
    "$(adjacent "$mnt/big.DAT"), squashfuse $(adjacent "$smnt/big.DAT")"
  hyperfine -N --warmup 1 --runs ${RUNS:-10} --export-json "$out/cat$round.json" \
    "cat $out/plain/big.DAT" "cat $mnt/big.DAT" "cat $smnt/big.DAT"
  unmount "$mnt"
  unmount "$smnt"
done
fuse-zip -r "$out/one.zip" "$zmnt" && cmp "$zmnt/big.DAT" "$out/plain/big.DAT" && cat "$zmnt/big.DAT" > /dev/null
hyperfine -N --warmup 1 --runs 3 --export-json "$out/cat-zip.json" "cat $zmnt/big.DAT"
unmount "$zmnt"
hyperfine --runs 5 --export-json "$out/first.json" \
  --prepare "fusermount3 -u -q $mnt; $rez mount $one $mnt" "cat $mnt/big.DAT" \
  --prepare "fusermount3 -u -q $smnt; squashfuse $out/one.sqfs $smnt" "cat $smnt/big.DAT" \
  --prepare "fusermount3 -u -q $zmnt; fuse-zip -r $out/one.zip $zmnt" "cat $zmnt/big.DAT"

python3 - "$out" "$rss_kb" "$load_before" <<'PY'
import json, statistics, sys
out = sys.argv[1]
results = lambda name: json.load(open(f"{out}/{name}.json"))["results"]
medians = lambda name: [r["median"] for r in results(name)]
listing, mount, squash, bind = medians("find")
fusezip, = medians("find-zip")
print(f"mount + find of 1,000,000 files: {mount:.2f} s; squashfuse_ll {squash:.2f} s, ratio {mount/squash:.2f} "
      f"(target <= 0.5); bindfs over tmpfs, the floor of a FUSE walk, {bind:.2f} s, ratio {mount/bind:.2f}; "
      f"fuse-zip {fusezip:.2f} s, ratio {mount/fusezip:.2f} (target < 1); rez list {listing:.2f} s, ratio {mount/listing:.1f}")
times = [[], [], []]
for round in (1, 2, 3):
    for i, r in enumerate(results(f"cat{round}")):
        times[i] += r["times"]
plain, cat, scat = (statistics.median(t) for t in times)
zcat, = medians("cat-zip")
print(f"cat of 1 GiB through the mount, from the page cache as the plain file's: {cat*1000:.0f} ms, plain file "
      f"{plain*1000:.0f} ms; ratio {cat/plain:.2f} (target <= 1.15); squashfuse {scat*1000:.0f} ms, ratio {cat/scat:.2f} "
      f"(target <= 1.1); fuse-zip {zcat*1000:.0f} ms, ratio {cat/zcat:.2f} (target < 1)")
first, sfirst, zfirst = medians("first")
print(f"the first cat after mounting, each byte read from the archive by the mount and handed to the kernel: "
      f"{first*1000:.0f} ms, {first/plain:.2f} times the plain file's (two copies more of each byte; no target); "
      f"squashfuse's first {sfirst*1000:.0f} ms, ratio {first/sfirst:.2f}; fuse-zip's first {zfirst*1000:.0f} ms, "
      f"ratio {first/zfirst:.2f} (target < 1)")
rss = int(sys.argv[2])
print(f"the mount's resident memory with 1,000,000 entries: {rss/1024:.0f} MiB, {rss*1024/1e6:.0f} bytes per entry")
with open("/proc/loadavg") as load:
    print(f"load average over a minute: {sys.argv[3]} before, {load.read().split()[0]} after "
          "(round trips to the mount wait for a free core: a busy machine slows find most)")
PY
