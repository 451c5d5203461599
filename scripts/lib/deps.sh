# Libraries built for the program from Debian's source packages, the versions
# this machine's own packages were made from, once per machine: kept in the
# cache, (cache)/deps/SOURCE-VERSION-TOOLCHAIN-KEY, KEY a hash of the CMake
# options and the toolchain file, so that a change of either builds anew.
# Sourced by scripts, after debian-source.sh and steps.sh.
#
#   deps_build LOG TEXT TOOLCHAIN-FILE TOOLCHAIN-ID SOURCE CMAKE-OPTION...
#       sets $prefix to the cached build of SOURCE, building it first if the
#       cache lacks it (a step "TEXT: SOURCE VERSION from Debian's source").
#       TOOLCHAIN-FILE is empty for a build for this machine.
#   deps_prefix TOOLCHAIN-FILE TOOLCHAIN-ID SOURCE CMAKE-OPTION...
#       sets $prefix alone, built or not
#   deps_cached LOG TEXT WHAT DIR COMMAND [ARG...]
#       any other folder of the cache, made once by COMMAND (see below)
#   deps_native_id    the TOOLCHAIN-ID of this machine's compiler

deps_native_id() {
  echo "$(gcc -dumpmachine)-gcc$(dpkg-query -W -f='${Version}' "gcc-$(gcc -dumpversion)" 2>/dev/null || gcc -dumpfullversion)"
}

deps_prefix() {
  local toolchain=$1 toolchain_id=$2 source=$3 version key
  shift 3
  version=$(debian_source_version "$source") || return
  key=$( { printf '%s\n' "$@"; [ -z "$toolchain" ] || cat "$toolchain"; } | sha256sum | cut -c1-8)
  prefix="$(shortstroke_cache)/deps/$source-${version//:/_}-$toolchain_id-$key"
  deps_version=$version
}

deps_build() {
  local log=$1 text=$2 toolchain=$3 toolchain_id=$4 source=$5
  shift 5
  deps_prefix "$toolchain" "$toolchain_id" "$source" "$@"
  deps_cached "$log" "$text" "$source $deps_version" "$prefix" \
    _deps_build_one "$toolchain" "$source" "$deps_version" "$prefix" "$@"
}

# deps_cached LOG TEXT WHAT DIR COMMAND [ARG...]: DIR made once, by
# cached_build running COMMAND, as one step; "... cached" once it is there.
deps_cached() {
  local log=$1 text=$2 what=$3 dir=$4
  shift 4
  [ -f "$dir/.complete" ] && { echo "$text: $what ... cached"; return; }
  step "$log" "$text: $what from Debian's source (first run only)" cached_build "$dir" "$@"
}

# _deps_build_one WORK TOOLCHAIN-FILE SOURCE VERSION PREFIX CMAKE-OPTION...:
# SOURCE built to live in PREFIX, installed into WORK (which cached_build then
# moves to PREFIX).
_deps_build_one() {
  local work=$1 toolchain=$2 source=$3 version=$4 prefix=$5 tree
  shift 5
  local cross=()
  [ -z "$toolchain" ] || cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
  tree=$(debian_source_fetch "$source" "$version") &&
    cmake -S "$tree" -B "$work/.build" "${cross[@]}" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
    cmake --build "$work/.build" -j"$(nproc)" &&
    DESTDIR="$work/.stage" cmake --install "$work/.build" &&
    mv "$work/.stage$prefix"/* "$work/" &&
    rm -rf "$work/.build" "$work/.stage"
}
