#!/usr/bin/env bash
# The installer under Wine, in the build's prefix (through its wine-run):
#   installer.sh install WINE-RUN SETUP.exe   a silent install puts the program,
#       its uninstaller, a Start-menu entry and the uninstall registry key in
#       place; BUILD/wine-installed then points at the installed folder
#   installer.sh uninstall WINE-RUN           a silent uninstall leaves none of them
set -euo pipefail
mode=$1
wine_run=$2
link=$(dirname "$wine_run")/wine-installed
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\shortstroke'

fail() { echo "FAIL: $*" >&2; exit 1; }
# A Windows folder of the prefix's user, named by its environment variable, as a Unix path.
folder() {
  local win
  win=$("$wine_run" cmd /c echo "%$1%" | tr -d '\r')
  "$wine_run" winepath -u "$win" | sed 's|/$||'
}
registered() { "$wine_run" reg query "$key" >/dev/null 2>&1; }

dir=$(folder LOCALAPPDATA)/Programs/shortstroke
shortcut="$(folder APPDATA)/Microsoft/Windows/Start Menu/Programs/shortstroke.lnk"
files=(shortstroke.exe README.txt Uninstall.exe)

case $mode in
install)
  setup=$3
  [ -f "$setup" ] || fail "no installer at $setup"
  "$wine_run" "$setup" /S || fail "the installer ended with status $?"
  for f in "${files[@]}"; do [ -f "$dir/$f" ] || fail "$f not installed in $dir"; done
  cmp -s "$dir/shortstroke.exe" "$(dirname "$wine_run")/shortstroke.exe" || fail "the installed program is not the one built"
  [ -f "$shortcut" ] || fail "no Start-menu entry at $shortcut"
  registered || fail "no uninstall key $key"
  for value in DisplayName DisplayVersion Publisher UninstallString QuietUninstallString InstallLocation; do
    "$wine_run" reg query "$key" /v "$value" >/dev/null 2>&1 || fail "the uninstall key has no $value"
  done
  echo "installed: $(cd "$dir" && ls | tr '\n' ' ')"
  ln -sfn "$dir" "$link"
  ;;
uninstall)
  rm -f "$link"
  [ -f "$dir/Uninstall.exe" ] || fail "no uninstaller in $dir"
  # The uninstaller runs on from a copy of itself, so that it can delete
  # itself: the prefix's server outlives it.
  "$wine_run" "$dir/Uninstall.exe" /S || fail "the uninstaller ended with status $?"
  "$wine_run" --wait
  if [ -e "$dir" ]; then fail "left behind: $(find "$dir" | tr '\n' ' ')"; fi
  [ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
  ! registered || fail "the uninstall key is still there"
  echo "uninstalled: no files, no Start-menu entry, no uninstall key"
  ;;
*)
  fail "usage: installer.sh install|uninstall WINE-RUN [SETUP.exe]"
  ;;
esac
