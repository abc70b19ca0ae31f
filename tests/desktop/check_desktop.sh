#!/usr/bin/env bash
# The desktop's own tools judge our desktop file and MIME types:
# desktop-file-validate accepts the desktop file, and with our MIME types in
# one database with the system's, as an installed package has them, gio names
# a sample archive, and a copy renamed to .bin, application/x-quarn-rez, and
# a text file not; and a ripped texture image/x-quarn-dtx whatever the case
# of its .DTX.
#   check_desktop.sh SOURCE_DIR MAKESAMPLE REZ
set -euo pipefail
source_dir=$1
makesample=$2
rez=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

desktop-file-validate "$source_dir/resources/quarnrip.desktop"

# One database, not ours laid over the system's: only then do globs that
# other types share (*.dtx is LaTeX's too) compete as they will once
# installed.
mkdir -p "$work/data/mime/packages" "$work/home"
cp /usr/share/mime/packages/*.xml "$work/data/mime/packages/"
cp "$source_dir/resources/quarnrip-mime.xml" "$work/data/mime/packages/quarnrip.xml"
update-mime-database "$work/data/mime"

"$makesample" "$work/quarn.rez"
cp "$work/quarn.rez" "$work/renamed.bin"
printf 'RezMgr appears in this text, but only after the first sixteen bytes.\n' > "$work/notes.rez.txt"
"$rez" extract -q -C "$work/rip" "$work/quarn.rez" textures/sky/dusk.DTX
cp "$work/rip/textures/sky/dusk.DTX" "$work/x.DTX"
cp "$work/rip/textures/sky/dusk.DTX" "$work/x.dtx"

type_of() {
  XDG_DATA_HOME="$work/home" XDG_DATA_DIRS="$work/data" \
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
expect x.DTX image/x-quarn-dtx
expect x.dtx image/x-quarn-dtx
exit $failed
