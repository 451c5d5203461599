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
box=$(timeout 30 xdotool search --sync --name '^shortstroke$' | head -n 1) || true
[ -n "$box" ] || { kill "$pid"; fail "no message box appeared"; }
xdotool windowfocus --sync "$box" key Return 2>/dev/null
status=0
wait "$pid" || status=$?
[ "$status" -eq 2 ] || fail "ended with status $status after its message box, not 2"
echo "--version printed '$out'; --bogus showed a message box and ended with status 2"
