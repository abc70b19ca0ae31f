#!/usr/bin/env bash
# Textures as PNG: rez decoding one 513 x 513 texture from an archive and
# writing it as PNG, against ImageMagick's convert of the same picture from a
# PPM file, several runs in one go; then rez extract --png of the bulk
# benchmark's archive (a tenth of its files are DTX textures) against the
# same rip without pictures, for the share of the time spent on PNG.
# Prints each figure with its target. Needs bench/bulk.sh's archive (made
# here if missing).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=bench/out/png
mkdir -p "$out"
rez=$PWD/$build/rez
"$build/bench/maketexture" "$out"

hyperfine -N --warmup 3 --runs 30 --export-json "$out/one.json" \
  "$rez picture $out/texture.rez texture.DTX -o $out/rez.png" \
  "convert $out/texture.ppm $out/convert.png"
# Both pictures must hold the same pixels.
cmp <(convert "$out/rez.png" -depth 8 rgb:-) <(convert "$out/texture.ppm" -depth 8 rgb:-) && echo "same pixels"

bulk=bench/out/bulk/bulk.rez
if [[ ! -f $bulk ]]; then
  mkdir -p bench/out/bulk
  "$build/bench/makebig" "$bulk" bench/out/bulk/bulk.paths 100000 2000 data
fi
hyperfine --warmup 1 --runs 3 --export-json "$out/bulk.json" \
  --prepare "sh -c 'rm -rf $out/t && mkdir $out/t && sync'" \
  "$rez extract -q -C $out/t $bulk" \
  "$rez extract -q --png -C $out/t $bulk"
pictures=$(find "$out/t" -name '*.png' | wc -l)
rm -rf "$out/t"

python3 - "$out/one.json" "$out/bulk.json" "$pictures" <<'PY'
import json, sys
one = json.load(open(sys.argv[1]))["results"]
rez, convert = one[0]["median"], one[1]["median"]
print(f"513 x 513 texture to PNG: rez {rez*1000:.1f} ms, convert from PPM {convert*1000:.1f} ms; "
      f"ratio {rez/convert:.2f} (target <= 0.5)")
bulk = json.load(open(sys.argv[2]))["results"]
plain, png = bulk[0]["median"], bulk[1]["median"]
print(f"rez extract --png of 100,000 files ({sys.argv[3]} pictures): {png:.2f} s, without --png {plain:.2f} s; "
      f"share spent on PNG {(png-plain)/png*100:.0f}%")
PY
