#!/usr/bin/env bash
# Runs a command under a Wayland compositor of its own (weston's headless
# backend, drawn without a GPU), as a GNOME or KDE session would show the
# program natively: Qt's wayland platform, no X server anywhere. Exit 77
# (skipped) where weston or Qt's wayland platform cannot start.
#   with_weston.sh COMMAND [ARGUMENT...]
# The command finds the compositor at $WAYLAND_DISPLAY (an absolute path, so
# that a test may change XDG_RUNTIME_DIR) and may take screenshots with
# weston-screenshooter into the current folder.
set -euo pipefail
weston_pid=
runtime=$(mktemp -d)
chmod 700 "$runtime"
cleanup() {
  local status=$?
  set +e
  [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$runtime"
  exit "$status"
}
trap cleanup EXIT
skip() {
  echo "SKIP: $*"
  exit 77
}
command -v weston >/dev/null || skip "weston is not installed"
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
[[ -e $plugins/platforms/libqwayland-generic.so ]] || skip "Qt's wayland platform (qt6-wayland) is not installed"

export XDG_RUNTIME_DIR=$runtime
# --debug lets weston-screenshooter take pictures.
weston --backend=headless-backend.so --use-pixman --socket=wayland-test --debug --width=1280 --height=800 \
  --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [[ -S $runtime/wayland-test ]] && break
  kill -0 "$weston_pid" 2>/dev/null || skip "weston did not start: $(cat "$runtime/weston.log")"
  sleep 0.1
done
[[ -S $runtime/wayland-test ]] || skip "weston did not start"

export WAYLAND_DISPLAY=$runtime/wayland-test
export QT_QPA_PLATFORM=wayland
unset DISPLAY
"$@"
