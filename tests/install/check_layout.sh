#!/usr/bin/env bash
# What the package installs and where: exactly the files a desktop looks for,
# each one well formed, and the same as a plain `cmake --install` gives.
#   check_layout.sh WORK_DIR VERSION
set -euo pipefail
work=$1
version=$2
root=$work/root
fail=0
bad() { echo "FAIL: $*" >&2; fail=1; }
# The release's day: that of the changelog's newest entry.
released=$(date -u +%F -d "$(zcat "$root/usr/share/doc/shortstroke/changelog.gz" | sed -n 's/^ -- .*>  //p' | head -1)")

sizes=(16 22 24 32 48 64 128 256)
expected=(
  usr/bin/shortstroke
  usr/share/applications/shortstroke.desktop
  usr/share/metainfo/org.example.shortstroke.metainfo.xml
  usr/share/doc/shortstroke/changelog.gz
  usr/share/doc/shortstroke/copyright
  usr/share/man/man1/shortstroke.1.gz
)
for n in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${n}x${n}/apps/shortstroke.png"); done

# Nothing missing, nothing extra (a library's headers or a test tool would be).
diff -u <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) ||
  bad "the package's files differ from the expected list (- expected, + found)"
diff -u <(cd "$root/usr" && find . -type f | sort) <(cd "$work/prefix" && find . -type f | sort) ||
  bad "cmake --install and the package install different files (- package, + cmake --install)"

[ -x "$root/usr/bin/shortstroke" ] || bad "usr/bin/shortstroke is not executable"
file -b "$root/usr/bin/shortstroke" | grep -q '^ELF.*, stripped$' || bad "usr/bin/shortstroke: $(file -b "$root/usr/bin/shortstroke")"

# Icons: a PNG of the size its folder names, with an alpha channel.
for n in "${sizes[@]}"; do
  png=$root/usr/share/icons/hicolor/${n}x${n}/apps/shortstroke.png
  [ -f "$png" ] || continue
  # Signature, then IHDR: width and height (4 bytes each), depth, colour type.
  head=($(od -An -tu1 -N26 -v "$png"))
  sig="${head[*]:0:8}"
  w=$(( head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19] ))
  h=$(( head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23] ))
  [ "$sig" = "137 80 78 71 13 10 26 10" ] || bad "$png is not a PNG"
  [ "$w" = "$n" ] && [ "$h" = "$n" ] || bad "$png is ${w}x${h}, its folder says ${n}x${n}"
  [ "${head[24]}" = 8 ] && [ "${head[25]}" = 6 ] || bad "$png is not 8-bit RGBA (depth ${head[24]}, colour type ${head[25]})"
done

# The desktop entry: valid, and naming the installed program and icon.
entry=$root/usr/share/applications/shortstroke.desktop
if out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ]; then :; else bad "desktop-file-validate: $out"; fi
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Exec)" = shortstroke ] || bad "Exec=$(key Exec), want shortstroke (the program on PATH)"
[ "$(key Icon)" = shortstroke ] || bad "Icon=$(key Icon), want shortstroke (the hicolor icon's name)"
[ "$(key StartupWMClass)" = shortstroke ] || bad "StartupWMClass=$(key StartupWMClass), want shortstroke (the window's WM_CLASS)"
[ "$(key Terminal)" = false ] || bad "Terminal=$(key Terminal), want false"

# The AppStream description: valid with the desktop entry and icons beside it
# (validate-tree finds the launchable's entry), and its newest release this
# version, of the release's day.
if command -v appstreamcli >/dev/null; then
  out=$(appstreamcli validate-tree --no-net "$root" 2>&1) || bad "appstreamcli validate-tree: $out"
else
  bad "appstreamcli not found (scripts/setup installs it)"
fi
newest=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' \
           "$root/usr/share/metainfo/org.example.shortstroke.metainfo.xml" | head -1)
[ "$newest" = "$version $released" ] || bad "the AppStream newest release is '$newest', want '$version $released'"

# The manual page: compressed without a name or time stamp, warning-free, and
# naming this version and the controls.
man=$root/usr/share/man/man1/shortstroke.1.gz
[ "$(od -An -tu1 -j3 -N5 "$man" | tr -s ' ')" = " 0 0 0 0 0" ] || bad "$man keeps a file name or time stamp (gzip -n)"
warnings=$(zcat "$man" | groff -man -ww -z 2>&1) || bad "groff failed on the manual page"
[ -z "$warnings" ] || bad "groff warns on the manual page: $warnings"
zcat "$man" | head -1 | grep -q "\"shortstroke $version\"" || bad "the manual page's .TH does not name version $version"
# Dated from the release.
zcat "$man" | head -1 | grep -q "^\.TH SHORTSTROKE 1 $released " || bad "the manual page's .TH is not dated $released, the release"
text=$(MANWIDTH=80 man --warnings -l "$man" 2>&1) || bad "man -l failed"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYBOARD POINTER 'EXIT STATUS' ENVIRONMENT 'SEE ALSO'; do
  grep -q "^$section\$" <<<"$text" || bad "the manual page has no $section section"
done
for phrase in 'Run forward' 'Run backward' 'Step one frame forward' 'Step one frame backward' 'drive mode' \
              'double-click quits' 'numeric keypad'; do
  grep -q "$phrase" <<<"$(tr -s ' \n' ' ' <<<"$text")" || bad "the manual page does not say \"$phrase\""
done

# The package's control data.
control() { dpkg-deb -f "$work/package.deb" "$1"; }
[ "$(control Package)" = shortstroke ] || bad "Package: $(control Package)"
[ "$(control Version)" = "$version" ] || bad "Version: $(control Version), want $version"
# Every library the program loads, each of which it names: the decoder, XCB's
# and xkbcommon's for its X11 window, and Wayland's for its own window there.
needed=$(objdump -p "$root/usr/bin/shortstroke" | awk '$1 == "NEEDED" { print $2 }')
libs=(libc6 libxcb1 libxcb-randr0 libxcb-xkb1 libxkbcommon-x11-0)
grep -q '^libturbojpeg' <<<"$needed" && libs+=(libturbojpeg)
grep -q '^libwayland-client' <<<"$needed" && libs+=(libwayland-client0 libwayland-cursor0 libxkbcommon0)
# Nor SDL, nor Xlib: the program is its own client of each window system.
for lib in libsdl2 libx11-6; do
  ! control Depends | grep -q "$lib" || bad "Depends names $lib, which the program never loads: $(control Depends)"
done
for lib in "${libs[@]}"; do
  control Depends | grep -q "$lib" || bad "Depends lacks $lib: $(control Depends)"
done
# Nor any graphics library, which nothing in the program opens.
for lib in libegl1 libwayland-egl1 libgl1 libgles2; do
  ! control Depends | grep -q "$lib" || bad "Depends names $lib, which the program never opens: $(control Depends)"
done
[ -n "$(control Maintainer)" ] || bad "no Maintainer"
[ "$(control Description | wc -l)" -ge 2 ] || bad "no long description"

[ $fail -eq 0 ] && echo "layout: ${#expected[@]} files in place"
exit $fail
