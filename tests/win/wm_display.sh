#!/usr/bin/env bash
# Runs a test program on a virtual screen of the given size (WIDTHxHEIGHT)
# of its own, managed by openbox, so that windows get a real window
# manager's frame and placement. The desktop's font DPI is set as a desktop
# sets it, as the X resource Xft.dpi, before openbox and the program start:
#   wm_display.sh 1366x768 192 program [arguments]
set -u
size=$1
dpi=$2
shift 2
dir=$(mktemp -d)
wm=
trap 'rm -rf "$dir"' EXIT
stop() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
}
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$dir/display" 2>/dev/null &
server=$!
if ! read -r -t 30 number <"$dir/display"; then
  echo "wm_display: the virtual display did not start" >&2
  stop
  exit 1
fi
export DISPLAY=":$number"
if ! echo "Xft.dpi: $dpi" | xrdb -nocpp -merge || ! xrdb -query | grep -qx "Xft.dpi:[[:space:]]*$dpi"; then
  echo "wm_display: could not set the X resource Xft.dpi to $dpi" >&2
  stop
  exit 1
fi
# Openbox with its defaults, apart from the user's own configuration.
XDG_CONFIG_HOME="$dir" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
wm=$!
# The window manager is ready once it names its check window on the root.
coproc spy { exec xprop -root -spy 2>/dev/null; }
ready=
while read -r -t 30 line <&"${spy[0]}"; do
  case $line in "_NET_SUPPORTING_WM_CHECK(WINDOW): window id"*) ready=1; break ;; esac
done
kill "$spy_PID" 2>/dev/null
if [ -z "$ready" ]; then
  echo "wm_display: openbox did not start" >&2
  cat "$dir/openbox.log" >&2
  stop
  exit 1
fi
"$@"
status=$?
stop
exit "$status"
