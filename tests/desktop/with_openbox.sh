#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb) under a real window
# manager (openbox), as a desktop would show the program: what the window
# manager sends (its close, its placement, focus) reaches the program as it
# does on a user's desktop. Exit 77 (skipped) where no X server or openbox
# can start.
#   with_openbox.sh COMMAND [ARGUMENT...]
set -euo pipefail
xvfb_pid=
openbox_pid=
work=$(mktemp -d)
cleanup() {
  local status=$?
  set +e
  [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null && wait "$openbox_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
skip() {
  echo "SKIP: $*"
  exit 77
}
for tool in Xvfb openbox wmctrl xdotool; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

# The server picks a free display and writes its number once it listens.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || skip "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
[[ -s $work/display ]] || skip "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$work/display")

openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
# The window manager is there once it names itself on the root window.
for _ in $(seq 100); do
  wmctrl -m >/dev/null 2>&1 && break
  sleep 0.1
done
wmctrl -m >/dev/null 2>&1 || skip "openbox did not start: $(cat "$work/openbox.log")"

export QT_QPA_PLATFORM=xcb
"$@"
