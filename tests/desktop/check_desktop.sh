#!/usr/bin/env bash
# The desktop's own tools judge our desktop file and MIME type:
# desktop-file-validate accepts the desktop file, and after
# update-mime-database on a data folder of our own, gio names a sample
# archive, and a copy renamed to .bin, application/x-quarn-rez, and a text
# file not.
#   check_desktop.sh SOURCE_DIR MAKESAMPLE
set -euo pipefail
source_dir=$1
makesample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

desktop-file-validate "$source_dir/resources/quarnrip.desktop"

mkdir -p "$work/data/mime/packages" "$work/home"
cp "$source_dir/resources/quarnrip-mime.xml" "$work/data/mime/packages/quarnrip.xml"
update-mime-database "$work/data/mime"

"$makesample" "$work/quarn.rez"
cp "$work/quarn.rez" "$work/renamed.bin"
printf 'RezMgr appears in this text, but only after the first sixteen bytes.\n' > "$work/notes.rez.txt"

type_of() {
  XDG_DATA_HOME="$work/home" XDG_DATA_DIRS="$work/data:/usr/share" \
    gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
failed=0
expect() {
  local file=$1 want=$2 got
  got=$(type_of "$work/$file")
  if [[ $got == "$want" ]]; then
    echo "ok: $file is $got"
  else
    echo "FAIL: $file is '$got', expected '$want'"
    failed=1
  fi
}
expect quarn.rez application/x-quarn-rez
expect renamed.bin application/x-quarn-rez
expect notes.rez.txt text/plain
exit $failed
