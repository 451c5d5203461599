#!/usr/bin/env bash
# Reproducible: a second package made of the same build, at least a second
# later, is byte for byte the fixture's, and every time stamp in it (ar
# members, the files of both tarballs) is the release's: the date of the
# changelog's newest entry.
#   check_reproducible.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
export LC_ALL=C TZ=UTC
fail=0
bad() { echo "FAIL: $*" >&2; fail=1; }

first=$work/package.deb
rm -rf "$work/again"
sleep 1.5
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/again" >"$work/again.log" 2>&1 || {
  cat "$work/again.log" >&2
  exit 1
}
second=$(echo "$work"/again/*.deb)

# members DEB: each ar member, then each file of the two tarballs, one line
# each with its mode, owner, size and time.
members() {
  ar tv "$1"
  dpkg-deb --ctrl-tarfile "$1" | tar -tv --full-time
  dpkg-deb --fsys-tarfile "$1" | tar -tv --full-time
}
if ! cmp "$first" "$second"; then
  bad "two packages of one build differ; their members (- first, + second):"
  diff -u <(members "$first") <(members "$second") >&2 || true
fi

released=$(zcat "$work/root/usr/share/doc/shortstroke/changelog.gz" | sed -n 's/^ -- .*>  //p' | head -1)
day_and_time=$(date -d "$released" '+%Y-%m-%d %H:%M:%S')
ar_time=$(date -d "$released" '+%b %-d %H:%M %Y')
# ar tv: MODE UID/GID SIZE MONTH DAY HH:MM YEAR NAME
off=$(ar tv "$first" | awk -v t="$ar_time" '{ d = $4 " " ($5 + 0) " " $6 " " $7 } d != t { print $NF ": " d }')
[ -z "$off" ] || bad "ar members not dated $ar_time, the release: $off"
# tar -tv: MODE OWNER SIZE DAY TIME NAME
for part in ctrl fsys; do
  off=$(dpkg-deb --$part-tarfile "$first" | tar -tv --full-time |
        awk -v t="$day_and_time" '$4 " " $5 != t { print $6 ": " $4 " " $5 }')
  [ -z "$off" ] || bad "files of the $part tarball not dated $day_and_time, the release: $off"
done

[ $fail -eq 0 ] && echo "reproducible: $(stat -c %s "$first") bytes, the same twice, dated $day_and_time"
exit $fail
