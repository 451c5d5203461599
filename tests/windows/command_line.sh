#!/usr/bin/env bash
# The Windows program's command line under Wine (run under its own Xvfb, by xvfb-run):
#   command_line.sh WINE-RUN PROGRAM.exe VERSION
# With its output sent somewhere, --version prints there as on Linux. Started
# with no output and no console (as from a shortcut), an unknown argument
# shows its message in a box, and the program ends once the box is closed,
# with the same status as on Linux.
set -euo pipefail
wine_run=$1
exe=$2
version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$wine_run" "$exe" --version) || fail "--version ended with status $?"
out=${out%$'\r'}  # Windows ends a line of text with CR LF
[ "$out" = "shortstroke $version" ] || fail "--version printed '$out'"

export SHORTSTROKE_WINE_FRESH=1
# `start /wait` gives the program no standard handles, and its status back.
"$wine_run" start /wait /unix "$exe" --bogus &
pid=$!
# Wine may show and replace a window of that name on the way to the box, so
# Return goes to whichever is there until the program has ended.
seen=0
deadline=$((SECONDS + 30))
while kill -0 "$pid" 2>/dev/null; do
  if [ $SECONDS -ge $deadline ]; then
    kill "$pid"
    [ $seen -eq 1 ] || fail "no message box appeared"
    fail "the message box did not close on Return"
  fi
  for box in $(xdotool search --name '^shortstroke$' 2>/dev/null); do
    seen=1
    xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
  done
  sleep 0.5
done
[ $seen -eq 1 ] || fail "the program ended without showing a message box"
status=0
wait "$pid" || status=$?
[ "$status" -eq 2 ] || fail "ended with status $status after its message box, not 2"
echo "--version printed '$out'; --bogus showed a message box and ended with status 2"
