#!/usr/bin/env bash
# The installed program starts on a display of its own, shows its window with
# the caption, window class and icon a desktop expects, and quits with status
# 0 on ESC. It is started as a user without the source tree would: through a
# copy of scripts/run away from any tree, with the package's bin on PATH.
#   check_runs.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1
work=$2
caption='Vorlenk Short Stroke module       Use: SpaceBar + - / * mouse , .        ESC to Quit'
tmp=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
cp "$src/scripts/run" "$tmp/run"
export PATH="$work/root/usr/bin:$PATH"
fail() { echo "FAIL: $*" >&2; [ -f "$tmp/app.err" ] && sed 's/^/  program: /' "$tmp/app.err" >&2; exit 1; }

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.err" &
xvfb_pid=$!
number=""
for _ in $(seq 200); do
  grep -q '^[0-9]\+$' "$tmp/display" 2>/dev/null && { number=$(cat "$tmp/display"); break; }
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$number" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.err")"
export DISPLAY=":$number"
unset WAYLAND_DISPLAY

"$tmp/run" 2>"$tmp/app.err" &
app_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name "^Vorlenk Short Stroke module" 2>/dev/null | head -1) && [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "scripts/run or the program ended before showing a window"
  sleep 0.1
done
[ -n "$window" ] || fail "no window with the program's caption within 10 s"

name=$(xdotool getwindowname "$window")
[ "$name" = "$caption" ] || fail "caption is \"$name\""
xprop -id "$window" WM_CLASS | grep -q '"shortstroke"' ||
  fail "WM_CLASS does not name shortstroke (the desktop entry's StartupWMClass): $(xprop -id "$window" WM_CLASS)"

# The icon: 64 x 64 ARGB values after the width and height; the tile's rounded
# corner is transparent, its middle opaque.
icon=$(xprop -id "$window" -notype -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON | sed 's/^_NET_WM_ICON=//')
IFS=', ' read -r -a v <<<"$icon"
[ "${#v[@]}" -ge 2 ] && [ "${v[0]}" = 64 ] && [ "${v[1]}" = 64 ] || fail "no 64 x 64 window icon: ${icon:0:80}"
[ "${#v[@]}" -eq $((2 + 64 * 64)) ] || fail "window icon has ${#v[@]} values"
pixel() { echo $(( (v[2 + $2 * 64 + $1] >> 24) & 255 )); }
[ "$(pixel 0 0)" = 0 ] || fail "icon corner is not transparent (alpha $(pixel 0 0))"
[ "$(pixel 32 32)" = 255 ] || fail "icon middle is not opaque (alpha $(pixel 32 32))"

xdotool windowfocus --sync "$window"
xdotool key Escape
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program is still running 10 s after ESC"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit status $status after ESC"
echo "runs: window \"$name\", WM_CLASS shortstroke, 64 x 64 icon; ESC quit with status 0"
