#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it and runs the
# rez it holds; checks that everything a desktop needs is inside (the
# thumbnailer of textures with the MIME type it serves, rez's bash
# completion where bash-completion loads it), that
# lintian finds no error in it and that rez's manual page tells every option
# its --help does.
#   check_deb.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" -G DEB >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --info "$deb" | sed -n 's/^ *\(Package\|Version\|Depends\):/\1:/p'
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/rez" --version

failed=0
for file in usr/bin/quarnrip usr/bin/rez \
            usr/share/applications/quarnrip.desktop usr/share/mime/packages/quarnrip.xml \
            usr/share/thumbnailers/quarnrip.thumbnailer \
            usr/share/icons/hicolor/scalable/apps/quarnrip.svg \
            usr/share/icons/hicolor/16x16/apps/quarnrip.png usr/share/icons/hicolor/32x32/apps/quarnrip.png \
            usr/share/icons/hicolor/48x48/apps/quarnrip.png usr/share/icons/hicolor/64x64/apps/quarnrip.png \
            usr/share/icons/hicolor/128x128/apps/quarnrip.png \
            usr/share/man/man1/rez.1.gz usr/share/man/man1/quarnrip.1.gz \
            usr/share/bash-completion/completions/rez \
            usr/share/doc/quarnrip/copyright usr/share/doc/quarnrip/changelog.gz; do
  [[ -e $work/root/$file ]] || { echo "FAIL: missing $file"; failed=1; }
done
# The thumbnailer serves a type the package's MIME file defines.
thumbnailed=$(sed -n 's/^MimeType=\(.*\);$/\1/p' "$work/root/usr/share/thumbnailers/quarnrip.thumbnailer" 2>/dev/null || true)
grep -qF "<mime-type type=\"${thumbnailed:-none}\">" "$work/root/usr/share/mime/packages/quarnrip.xml" 2>/dev/null \
  || { echo "FAIL: the thumbnailer's type '$thumbnailed' is not in the MIME file"; failed=1; }
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || { echo "FAIL: no Qt in Depends"; failed=1; }
dpkg-deb --field "$deb" Depends | grep -q 'qt6-wayland' || { echo "FAIL: qt6-wayland is not in Depends: no native Wayland"; failed=1; }
# The completion is bash's own and completes rez by its name.
completion=$(bash --norc --noprofile -c 'source "$1" && complete -p rez' _ "$work/root/usr/share/bash-completion/completions/rez" 2>&1) \
  && [[ $completion == "complete -F _rez rez" ]] || { echo "FAIL: the bash completion does not complete rez: $completion"; failed=1; }

# The long description's lines start with one space (two would show them
# verbatim, unwrapped).
dpkg-deb -f "$deb" Description | tail -n +2 | grep -n '^  ' && { echo "FAIL: description lines start with two spaces"; failed=1; }

# Errors fail; warnings and notes are shown.
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { echo "FAIL: lintian reports errors"; failed=1; }
grep -v '^running with root privileges' "$work/lintian.log" || true

# Every long option of rez's help, and every command's heading, in its manual page.
page=$(MANWIDTH=200 man -l "$work/root/usr/share/man/man1/rez.1.gz" 2>/dev/null | col -b)
help=$("$work/root/usr/bin/rez" --help)
for option in $(grep -oE -- '^ +(-[[:alnum:]], )?--[[:alnum:]-]+' <<<"$help" | grep -oE -- '--[[:alnum:]-]+' | sort -u) \
              $(grep -oE '^rez [a-z]+:$' <<<"$help" | tr ' ' '_') 'Exit status:' '130'; do
  grep -qF -- "${option//_/ }" <<<"$page" || { echo "FAIL: the manual page lacks ${option//_/ }"; failed=1; }
done
exit $failed
