#!/usr/bin/env bash
# Thumbnails: rez picture --texture --size 128 of a 513 x 513 texture file,
# as a file manager's thumbnail service runs it, against ImageMagick's
# convert -thumbnail 128x128 of the same picture from a PPM file, several
# runs in one go. Prints the ratio with its target, and how far apart the
# two thumbnails are.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=bench/out/thumbnail
mkdir -p "$out"
rez=$PWD/$build/rez
"$build/bench/maketexture" "$out"
# The texture as ripped, a file of its own.
"$rez" extract -q -C "$out" "$out/texture.rez" texture.DTX

hyperfine -N --warmup 3 --runs 50 --export-json "$out/thumbnail.json" \
  "$rez picture --texture $out/texture.DTX --size 128 -o $out/rez.png" \
  "convert $out/texture.ppm -thumbnail 128x128 $out/convert.png"
echo "sizes: rez $(identify -format '%w x %h' "$out/rez.png"), convert $(identify -format '%w x %h' "$out/convert.png")"
# Both shrink by their own filters; the pictures differ a little, not much.
echo "mean difference per channel: $(compare -metric MAE "$out/rez.png" "$out/convert.png" null: 2>&1 || true)"

python3 - "$out/thumbnail.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
rez, convert = results[0]["median"], results[1]["median"]
print(f"513 x 513 texture to a 128 x 128 thumbnail: rez {rez*1000:.1f} ms, convert -thumbnail from PPM "
      f"{convert*1000:.1f} ms; ratio {rez/convert:.2f} (target <= 0.5)")
PY
