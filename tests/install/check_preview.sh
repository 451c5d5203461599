#!/usr/bin/env bash
# The README's preview is made from the frames now committed: a fresh one
# must equal docs/preview.png byte for byte.
#   check_preview.sh SOURCE_DIR MAKE_PREVIEW_BINARY
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$src/tools/preview/make" --tool "$2" --out "$tmp/preview.png" >/dev/null
cmp -s "$tmp/preview.png" "$src/docs/preview.png" || {
  echo "docs/preview.png is out of date with assets/frames: run tools/preview/make and commit it" >&2
  exit 1
}
echo "preview: docs/preview.png matches the frames"
