#!/usr/bin/env bash
# Fixture for the cases labelled e2e-system: the program built alone against
# Debian's shared SDL into DIR (or brought up to date there), as scripts/run
# builds it where no linked-in SDL has been built yet.
#   system_sdl_program.sh SOURCE_DIR DIR
set -euo pipefail
src=$1
dir=$2
SHORTSTROKE_SDL=system "$src/scripts/build" "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF --target shortstroke
# The point of the exercise: Debian's SDL, loaded at start. (Read whole
# first: grep -q would stop reading, and ldd, cut off, fail the pipe.)
libraries=$(ldd "$dir/shortstroke")
if ! grep -q 'libSDL2-2\.0\.so' <<<"$libraries"; then
  echo "$dir/shortstroke does not load Debian's shared SDL:" >&2
  echo "$libraries" >&2
  exit 1
fi
