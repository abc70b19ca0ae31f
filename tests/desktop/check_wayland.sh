#!/usr/bin/env bash
# The program on Wayland, natively, under weston (run through with_weston.sh):
# the window tests made for it, then quarnrip itself started on an archive
# from the command line, seen on the compositor's screen, and quit.
#   check_wayland.sh GUI_TESTS QUARNRIP MAKESAMPLE
set -euo pipefail
gui_tests=$1
quarnrip=$2
makesample=$3
work=$(mktemp -d)
pid=
cleanup() {
  local status=$?
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

# Qt's Wayland plugins are unloaded at the end with allocations of theirs
# still held, where no leak report can name them: in a sanitizer build the
# leak check is left to every other test.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
"$gui_tests" --gtest_filter='WaylandTest.*'

cd "$work"
"$makesample" sample.rez >/dev/null
shot() {
  rm -f wayland-screenshot*.png
  weston-screenshooter >/dev/null 2>&1 || return 1
  mv wayland-screenshot*.png "$1"
}
shot empty.png
export XDG_CONFIG_HOME=$work/config HOME=$work
"$quarnrip" sample.rez 2>quarnrip.err &
pid=$!
# Its window is on the screen once the screen is no longer the empty desktop.
shown=
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || { echo "quarnrip ended early: $(cat quarnrip.err)"; exit 1; }
  if shot now.png && [[ $(compare -metric AE empty.png now.png null: 2>&1 || true) != 0 ]]; then
    shown=yes
    break
  fi
  sleep 0.1
done
[[ -n $shown ]] || { echo "quarnrip's window never showed"; exit 1; }
# A quit as a session's end asks: SIGTERM, then gone within seconds.
kill -TERM "$pid"
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "quarnrip did not quit on SIGTERM"
  exit 1
fi
wait "$pid" || true
pid=
if grep -v "^qt\.\|propagateSizeHints" quarnrip.err | grep -q .; then
  echo "quarnrip said on standard error:"
  cat quarnrip.err
  exit 1
fi
echo "quarnrip ran natively on Wayland, showed its window and quit"
