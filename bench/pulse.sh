# Sourced by the benchmarks that play sounds: starts a PulseAudio server of
# the script's own with a null sink, points Qt at it, and stops it when the
# script ends.
pulse_dir=$(mktemp -d)
stop_pulse() {
  [[ -n ${pulse:-} ]] && kill "$pulse" 2>/dev/null && wait "$pulse" 2>/dev/null
  rm -rf "$pulse_dir"
}
trap stop_pulse EXIT
export XDG_RUNTIME_DIR=$pulse_dir PULSE_RUNTIME_PATH=$pulse_dir/runtime PULSE_COOKIE=$pulse_dir/cookie
HOME=$pulse_dir pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
  --load="module-null-sink sink_name=bench" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$pulse_dir/native" 2>"$pulse_dir/pulseaudio.log" &
pulse=$!
for _ in $(seq 100); do [[ -S $pulse_dir/native ]] && break; sleep 0.1; done
[[ -S $pulse_dir/native ]] || { echo "pulseaudio did not start:" >&2; cat "$pulse_dir/pulseaudio.log" >&2; exit 1; }
export PULSE_SERVER=unix:$pulse_dir/native
