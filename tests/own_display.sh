#!/usr/bin/env bash
# Runs one test program on a virtual display of its own: windows of tests
# that run side by side then never take each other's focus or activation.
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$dir/display" 2>/dev/null &
server=$!
if ! read -r -t 30 number <"$dir/display"; then
  echo "own_display: the virtual display did not start" >&2
  kill "$server" 2>/dev/null
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
