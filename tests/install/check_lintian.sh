#!/usr/bin/env bash
# Debian's package checker: errors and warnings fail; the informational and
# pedantic notes it also prints are shown for the log.
#   check_lintian.sh WORK_DIR
set -euo pipefail
command -v lintian >/dev/null || { echo "lintian not found (scripts/setup installs it)" >&2; exit 1; }
out=$(lintian --display-info --pedantic "$1/package.deb" 2>&1) || true
echo "$out"
! grep -qE '^[EW]: ' <<<"$out"
