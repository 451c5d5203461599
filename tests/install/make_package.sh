#!/usr/bin/env bash
# Fixture for the install tests: from a built tree, the Debian package (made
# by CPack and unpacked into a scratch root, as dpkg would lay it out), a
# plain `cmake --install` into a scratch prefix, and a copy of scripts/run
# away from the source tree (it must then start the installed program).
#   make_package.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
src=$1
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
debs=("$work"/cpack/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one .deb, found: ${debs[*]}" >&2; exit 1; }
ln -s "${debs[0]}" "$work/package.deb"
dpkg-deb -x "$work/package.deb" "$work/root"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cp "$src/scripts/run" "$work/run"
echo "package: ${debs[0]##*/}, $(stat -c %s "${debs[0]}") bytes"
dpkg-deb -f "$work/package.deb" Depends
