# Debian source packages in a cache outside the tree, for builds of the
# project's libraries for other targets (Windows, the web) from the very
# sources the Linux build's packages were made from. Sourced by scripts.
#
#   shortstroke_cache                 the cache folder (XDG_CACHE_HOME or ~/.cache)/shortstroke
#   debian_source_version SOURCE      version of the installed packages built from SOURCE,
#                                     else the archive's newest
#   debian_source_ensure_deb_src      adds deb-src entries for the machine's Debian
#                                     suites when apt knows no sources yet
#   debian_source_fetch SOURCE [VER]  prints the folder of SOURCE unpacked with
#                                     Debian's patches; fetched on first use only
#   cached_build DIR COMMAND [ARG...] makes a folder of the cache once (below)

shortstroke_cache() {
  echo "${XDG_CACHE_HOME:-$HOME/.cache}/shortstroke"
}

# cached_build DIR COMMAND [ARG...]: unless DIR is complete, runs
# `COMMAND WORK ARG...`, where WORK is an empty folder beside DIR for COMMAND
# to fill; only when it succeeds is WORK marked .complete and moved to DIR, so
# a build that fails or is broken off never leaves a DIR that looks done.
# Builds of one DIR wait for each other (flock on DIR.lock), and the later
# finds it done.
cached_build() {
  local dir=$1
  shift
  [ -f "$dir/.complete" ] && return 0
  mkdir -p "$(dirname "$dir")" || return
  (
    flock 9 || exit
    [ -f "$dir/.complete" ] && exit 0
    work=$(mktemp -d "$dir.XXXXXX") || exit
    trap 'rm -rf "$work"' EXIT
    # Not `COMMAND || exit`, which would turn errexit off in COMMAND; where
    # errexit does not hold anyway (cached_build behind ||), the status is checked.
    "$1" "$work" "${@:2}"
    status=$?
    [ $status -eq 0 ] || exit $status
    touch "$work/.complete" && rm -rf "$dir" && mv "$work" "$dir"
  ) 9>"$dir.lock"
}

debian_source_version() {
  local version
  version=$(dpkg-query -W -f='${db:Status-Abbrev} ${source:Package} ${source:Version}\n' 2>/dev/null |
    awk -v s="$1" '$1 == "ii" && $2 == s { print $3; exit }')
  if [ -z "$version" ]; then
    debian_source_ensure_deb_src
    version=$(apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }')
  fi
  [ -n "$version" ] || { echo "no version of the source package $1 is known" >&2; return 1; }
  echo "$version"
}

_debian_source_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# True when apt has a Sources index for some suite.
_debian_source_indexed() {
  apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources
}

debian_source_ensure_deb_src() {
  _debian_source_indexed && return 0
  local list=/etc/apt/sources.list.d/shortstroke-src.sources
  if ! grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources /dev/null &&
     ! grep -qs '^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list /dev/null; then
    # The same Debian archives and suites as the binary entries, sources only
    # (third-party archives seldom publish sources).
    {
      awk 'BEGIN { RS = ""; FS = "\n" }
           /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian\.org/ {
             out = ""
             for (i = 1; i <= NF; i++) {
               if ($i ~ /^#/) continue
               if ($i ~ /^Types:/) $i = "Types: deb-src"
               out = out $i "\n"
             }
             printf "%s\n", out
           }' /etc/apt/sources.list.d/*.sources /dev/null 2>/dev/null
      awk '$1 == "deb" && /debian\.org/ {
             $1 = ""; sub(/^ +/, "")
             uri = $1; suite = $2; $1 = $2 = ""; sub(/^ +/, "")
             if ($0 ~ /^\[/) next
             printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n", uri, suite, $0
           }' /etc/apt/sources.list /dev/null 2>/dev/null
    } | _debian_source_sudo tee "$list" >/dev/null
    [ -s "$list" ] || { echo "found no Debian archive to take sources from" >&2; return 1; }
  fi
  _debian_source_sudo apt-get update -qq >&2
  _debian_source_indexed || { echo "apt has no source index even after an update" >&2; return 1; }
}

# _debian_source_get WORK NAME VERSION: NAME's source package, fetched and unpacked into WORK.
_debian_source_get() {
  local work=$1 name=$2 version=$3
  local status=0
  debian_source_ensure_deb_src || return
  (cd "$work" && apt-get source -qq "$name=$version") >"$work.log" 2>&1 || { status=$?; cat "$work.log" >&2; }
  rm -f "$work.log"
  return $status
}

debian_source_fetch() {
  local name=$1 version=${2:-}
  [ -n "$version" ] || version=$(debian_source_version "$name") || return 1
  local root
  root="$(shortstroke_cache)/sources/$name-${version//:/_}"
  if [ ! -f "$root/.complete" ]; then
    mkdir -p "$(dirname "$root")"
    # One fetch at a time for the whole cache: two builds may start together.
    (
      flock 9 && cached_build "$root" _debian_source_get "$name" "$version"
    ) 9>"$(shortstroke_cache)/sources/.lock" || return 1
  fi
  # The unpacked tree is the one folder apt-get source leaves beside the files it fetched.
  local dir
  dir=$(find "$root" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$dir" ] || { echo "no unpacked tree in $root" >&2; return 1; }
  echo "$dir"
}
