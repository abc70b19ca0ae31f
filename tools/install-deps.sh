#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need,
# when any of them is missing. Runs as root (apt-get).
set -euo pipefail

packages=(
  g++ cmake ninja-build             # compiler and build
  qt6-base-dev qt6-svg-dev libgl-dev qt6-qpa-plugins # the desktop program
  qt6-image-formats-plugins         # TGA (and more) pictures in the inspector
  libpng-dev                        # PNG pictures of textures
  qt6-multimedia-dev                # playing sounds in the window
  libfuse3-dev fuse3                # rez mount
  sox pulseaudio pulseaudio-utils   # sound tests: reference decoder, a sound server of the test's own
  tumbler dbus                      # thumbnailer test: the desktop's thumbnail service on a bus of the test's own
  lintian                           # judging the Debian package
  libgtest-dev                      # unit and GUI tests
  desktop-file-utils shared-mime-info libglib2.0-bin # the desktop's tools judge our desktop file and MIME type
  help2man dpkg-dev file            # manual pages and the Debian package (cpack, dpkg-shlibdeps)
  libbenchmark-dev hyperfine zip unzip libarchive-tools fuse-zip python3 xxd # benchmarks and their peers
  squashfuse squashfs-tools bindfs  # the mount benchmark's peers: a squashfs image, a bind mount of a folder
  clang libclang-rt-14-dev          # fuzzing and sanitizer builds
  xvfb xauth openbox wmctrl xdotool x11-utils # without a display, under a real window manager; xprop reads its stacking
  qt6-wayland weston                # running natively under Wayland, and a compositor of the tests' own
  time imagemagick                  # peak-memory figures, screenshots, reading our PNGs back
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
