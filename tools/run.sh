#!/usr/bin/env bash
# Builds the program, writes the sample archive and starts the program.
# On a fresh Debian 12 machine, as root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
sample="$PWD/build/sample/quarn.rez"
mkdir -p "$(dirname "$sample")"
build/makesample "$sample"
echo "Sample archive: $sample"
if [[ -x build/quarnrip ]]; then
  if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found; starting the program on a virtual one (xvfb-run)."
    exec xvfb-run -a build/quarnrip "$sample"
  fi
  exec build/quarnrip "$sample"
fi
build/rezdump "$sample"
