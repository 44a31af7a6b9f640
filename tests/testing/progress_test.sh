#!/usr/bin/env bash
# The set-up's progress lines (scripts/progress.sh) from made-up build,
# configure and apt output: a big build tells each tenth and a small one
# nothing, every line lands in the log, a failed build shows its errors and
# keeps its status, and apt's status channel becomes percentages.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/progress.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Prints ninja's status lines for `$1` steps, with a warning after the first.
ninja_like() {
  local i
  for ((i = 1; i <= $1; i++)); do
    echo "[$i/$1] Building CXX object step$i.obj"
    [ "$i" = 1 ] && echo "warning: something minor"
  done
  return "${2:-0}"
}
configure_like() {
  printf '%s\n' "-- The CXX compiler identification is GNU" "other" "-- Configuring done (9.5s)"
}
compile_like() {
  echo "make: Entering directory"
  for f in a b c; do echo "gcc -O2 -c -o $f.o $f.c"; done
}
expect() {  # what, wanted, got
  [ "$2" = "$3" ] || { printf 'FAIL: %s\n  wanted: %q\n  got:    %q\n' "$1" "$2" "$3"; failed=1; }
}

# Each case: the time between lines, the command, and the lines it tells.
tenths="B: 200 steps"
for t in 2 4 6 8 10 12 14 16 18 20; do
  tenths+=$'\n'"B: $((t * 10)) of 200 steps ($((t * 5))%)"
done
cases=(
  "100000|ninja_like 200|$tenths"
  "100000|ninja_like 20|"
  "0|ninja_like 2|B: 1 of 2 steps (50%)"$'\n'"B: 2 of 2 steps (100%)"
  "0|compile_like|B: 1 files compiled"$'\n'"B: 2 files compiled"$'\n'"B: 3 files compiled"
  "0|configure_like|B: The CXX compiler identification is GNU"$'\n'"B: Configuring done (9.5s)"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r seconds command wanted <<<"$entry"
  wanted=${entry#*|*|}
  told=$(QUORVEL_PROGRESS_SECONDS=$seconds progress_run B "$work/log" $command 2>&1)
  status=$?
  expect "$command: told" "$wanted" "$told"
  expect "$command: status" 0 "$status"
  expect "$command: log" "$($command)" "$(cat "$work/log")"
done

# A failed build: its status, its errors without the status lines.
told=$(QUORVEL_PROGRESS_SECONDS=100000 progress_run B "$work/log" \
  bash -c 'echo "[1/9] Building a"; echo "FAILED: a.obj"; echo "a.cc:1: error: no"; exit 3' 2>&1)
expect "failed build: status" 3 "$?"
expect "failed build: told" $'FAILED: a.obj\na.cc:1: error: no\nB: failed; its whole output is in '"$work/log" "$told"

# apt's status channel: the download and the installation, each by tenths.
told=$(printf '%s\n' "dlstatus:1:0:Retrieving file 1 of 2" "dlstatus:2:55.5:Retrieving file 2 of 2" \
  "dlstatus:2:58:Retrieving file 2 of 2" "pmstatus:wine:3.2:Unpacking wine (8.0:1)" \
  "media-change: no" "pmstatus:wine:99:Installed wine" |
  QUORVEL_PROGRESS_SECONDS=100000 progress_apt_lines S 2>&1)
expect "apt" $'S: 0% (Retrieving file 1 of 2)\nS: 55% (Retrieving file 2 of 2)\nS: 3% (Unpacking wine (8.0:1))\nS: 99% (Installed wine)' "$told"

[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
