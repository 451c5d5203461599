# Sourced by the scripts in scripts/: each step shows one line, and its full
# output goes to a log file, whose end is shown if the step fails.

# elapsed START: the time since START (a $SECONDS value), for people.
elapsed() {
  local s=$((SECONDS - $1))
  if [ $s -lt 60 ]; then echo "$s s"; else echo "$((s / 60)) min $((s % 60)) s"; fi
}

# show_failure LOG: what a failed step shows of its log. A script may redefine it.
show_failure() {
  echo "--- the last 40 lines of $1:"
  tail -n 40 "$1"
}

# step LOG TEXT COMMAND...: runs COMMAND with its output appended to LOG and
# prints "TEXT ... ok (time)"; on failure, "failed", the log's end on stderr,
# and the script exits with COMMAND's status.
step() {
  local log=$1 text=$2 start=$SECONDS rc errexit=$-
  shift 2
  mkdir -p "$(dirname "$log")"
  printf '%s ... ' "$text"
  # COMMAND in a subshell with errexit, and not behind `||` (which would turn
  # errexit off in it): a function given as COMMAND stops at its first failure.
  set +e
  (set -e; "$@") >>"$log" 2>&1
  rc=$?
  [[ $errexit != *e* ]] || set -e
  if [ $rc -eq 0 ]; then
    echo "ok ($(elapsed "$start"))"
    return 0
  fi
  echo "failed"
  show_failure "$log" >&2
  exit $rc
}
