# Debian source packages unpacked in a cache outside the tree, for building a
# library the project links for another target from the very source that
# Debian's packages on this machine were built from. Sourced by scripts.
#
#   debian_source NAME    prints the folder of source package NAME, unpacked
#                         with Debian's patches; fetched on first use only
#
# The version is the one of the installed packages built from NAME, else the
# archive's newest. The cache is ${XDG_CACHE_HOME:-~/.cache}/shortstroke/sources.

_debian_source_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Makes apt know the sources of the machine's Debian suites: a deb-src entry
# beside every Debian binary entry that has none.
_debian_source_enable() {
  apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources && return 0
  local list=/etc/apt/sources.list.d/shortstroke-src.sources
  if [ ! -s "$list" ]; then
    awk 'BEGIN { RS = ""; FS = "\n" }
         /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian\.org/ {
           for (i = 1; i <= NF; i++) {
             if ($i ~ /^#/) continue
             if ($i ~ /^Types:/) $i = "Types: deb-src"
             print $i
           }
           print ""
         }' /etc/apt/sources.list.d/*.sources 2>/dev/null | _debian_source_root tee "$list" >/dev/null
    [ -s "$list" ] || { echo "debian-source: no Debian archive in /etc/apt/sources.list.d to take sources from" >&2; return 1; }
  fi
  _debian_source_root apt-get update -qq >&2
}

_debian_source_version() {
  local version
  version=$(dpkg-query -W -f='${db:Status-Abbrev} ${source:Package} ${source:Version}\n' 2>/dev/null |
    awk -v s="$1" '$1 == "ii" && $2 == s { print $3; exit }')
  if [ -z "$version" ]; then
    _debian_source_enable || return 1
    version=$(apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }')
  fi
  [ -n "$version" ] || { echo "debian-source: no version of $1 is known to apt" >&2; return 1; }
  echo "$version"
}

debian_source() {
  local name=$1 version cache dir
  version=$(_debian_source_version "$name") || return 1
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/shortstroke/sources"
  dir="$cache/$name-${version//:/_}"
  mkdir -p "$cache"
  # One fetch at a time: two builds may start together.
  (
    flock 9
    [ -f "$dir/.complete" ] && exit 0
    _debian_source_enable || exit 1
    local work
    work=$(mktemp -d "$dir.XXXXXX")
    if ! (cd "$work" && apt-get source -qq "$name=$version") >"$work/.log" 2>&1; then
      cat "$work/.log" >&2
      rm -rf "$work"
      exit 1
    fi
    rm -f "$work/.log"
    touch "$work/.complete"
    rm -rf "$dir"
    mv "$work" "$dir"
  ) 9>"$cache/.lock" || return 1
  # apt-get source leaves one folder beside the files it fetched: the unpacked tree.
  find "$dir" -mindepth 1 -maxdepth 1 -type d -print -quit
}
