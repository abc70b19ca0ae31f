#!/usr/bin/env bash
# Thumbnails of ripped textures as a file manager gets them: our MIME types
# and thumbnailer entry installed in a private data folder, tumbler (the
# freedesktop thumbnail service) started on a private session bus and asked
# over D-Bus for the thumbnail of a texture ripped from the sample archive;
# the PNG it stores must fit 128 x 128 with the texture's aspect and hold its
# colours. Exit 77 (skipped) only where tumbler cannot start.
#   check_thumbnailer.sh SOURCE_DIR MAKESAMPLE REZ
set -euo pipefail
source_dir=$1
makesample=$2
rez=$3
work=$(mktemp -d)
bus_pid=
tumbler_pid=
monitor_pid=
cleanup() {
  local status=$?
  set +e
  [[ -n $monitor_pid ]] && kill "$monitor_pid" 2>/dev/null
  [[ -n $tumbler_pid ]] && kill "$tumbler_pid" 2>/dev/null && wait "$tumbler_pid" 2>/dev/null
  [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
skip() {
  echo "SKIP: $*"
  exit 77
}

tumblerd=$(command -v tumblerd || true)
if [[ -z $tumblerd ]] && command -v dpkg >/dev/null; then
  tumblerd=$(dpkg -L tumbler 2>/dev/null | grep '/tumblerd$' | head -n 1 || true)
fi
if [[ -z $tumblerd ]]; then
  tumblerd=$(ls /usr/lib/*/tumbler-1/tumblerd /usr/lib/tumbler-1/tumblerd /usr/libexec/tumbler-1/tumblerd 2>/dev/null \
             | head -n 1 || true)
fi
[[ -x $tumblerd ]] || skip "tumbler is not installed (no tumblerd found)"
command -v dbus-daemon >/dev/null || skip "tumbler cannot start: no dbus-daemon for its session bus"

# As a package installs them: the MIME types in one database with the
# system's, the thumbnailer entry as it is, with rez found on PATH.
data=$work/data
mkdir -p "$data/mime/packages" "$data/thumbnailers" "$work/home" "$work/config" "$work/cache" "$work/pictures"
cp /usr/share/mime/packages/*.xml "$data/mime/packages/"
cp "$source_dir/resources/quarnrip-mime.xml" "$data/mime/packages/quarnrip.xml"
update-mime-database "$data/mime" 2>/dev/null
cp "$source_dir/resources/quarnrip.thumbnailer" "$data/thumbnailers/"
export PATH="$(dirname "$rez"):$PATH"
export HOME=$work/home XDG_DATA_HOME=$work/home/share XDG_DATA_DIRS=$data
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache

# dusk.DTX: 256 x 128, a diagonal ramp from (16,32,96) to (240,128,64).
"$makesample" "$work/quarn.rez"
"$rez" extract -q -C "$work/rip" "$work/quarn.rez" textures/sky/dusk.DTX
cp "$work/rip/textures/sky/dusk.DTX" "$work/pictures/dusk.DTX"

# A bus of our own that starts no service by itself, so that the tumbler
# answering is the one started here, in this environment.
cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
bus=$(dbus-daemon --config-file="$work/bus.conf" --fork --print-address=1 --print-pid=1) \
  || skip "tumbler cannot start: dbus-daemon did not start a bus"
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
bus_pid=$(sed -n 2p <<<"$bus")
export DBUS_SESSION_BUS_ADDRESS

G_MESSAGES_DEBUG=all "$tumblerd" >"$work/tumbler.log" 2>&1 &
tumbler_pid=$!
tumbler_log() { grep -v '^  ' "$work/tumbler.log" | grep -v 'Supported \(URI schemes\|mime types\)' | tail -n 20 || true; }

service=org.freedesktop.thumbnails.Thumbnailer1
deadline=$((SECONDS + 30))
until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$service" 2>/dev/null | grep -q true; do
  if ! kill -0 "$tumbler_pid" 2>/dev/null || ((SECONDS > deadline)); then
    tumbler_log
    skip "tumbler cannot start: $service never appeared on the bus"
  fi
  sleep 0.1
done

# A file manager hears of a failure from the service's Error signal, which
# goes to the caller alone: watched here as a bus monitor.
: >"$work/signals.log"
dbus-monitor --session "type='signal',interface='$service'" >>"$work/signals.log" 2>&1 &
monitor_pid=$!
deadline=$((SECONDS + 30))
until grep -q 'member=NameAcquired' "$work/signals.log" || ((SECONDS > deadline)); do
  sleep 0.1
done
uri="file://$work/pictures/dusk.DTX"
gdbus call --session --dest "$service" --object-path /org/freedesktop/thumbnails/Thumbnailer1 \
  --method "$service.Queue" "['$uri']" "['image/x-quarn-dtx']" normal default 0 >/dev/null

# Named by the MD5 of the URI, as the thumbnail layout has it; it is whole
# once a PNG reader takes it.
thumbnail=$XDG_CACHE_HOME/thumbnails/normal/$(printf '%s' "$uri" | md5sum | cut -d' ' -f1).png
deadline=$((SECONDS + 60))
until [[ -f $thumbnail ]] && identify "$thumbnail" >/dev/null 2>&1; do
  if grep -q "member=Error" "$work/signals.log" || ((SECONDS > deadline)); then
    tumbler_log
    grep -A 8 "member=Error" "$work/signals.log" || true
    echo "FAIL: no thumbnail at $thumbnail"
    exit 1
  fi
  sleep 0.1
done

failed=0
expect() {
  local what=$1 got=$2 want=$3
  if [[ $got == "$want" ]]; then
    echo "ok: $what is $got"
  else
    echo "FAIL: $what is '$got', expected '$want'"
    failed=1
  fi
}
expect "the thumbnail's size" "$(identify -format '%w x %h' "$thumbnail")" "128 x 64"
# Each corner pixel the average of the 2 x 2 it covers, worked out by hand
# from the sample's ramp.
expect "its top left pixel" "$(convert "$thumbnail" -alpha off -format '%[pixel:p{0,0}]' info:)" "srgb(16,32,96)"
expect "its bottom right pixel" "$(convert "$thumbnail" -alpha off -format '%[pixel:p{127,63}]' info:)" \
  "srgb(239,127,65)"
expect "the file it stands for" "$(identify -format '%[Thumb::URI]' "$thumbnail")" "$uri"
exit $failed
