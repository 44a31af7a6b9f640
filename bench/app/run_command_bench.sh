#!/usr/bin/env bash
# The run command's start, step by step: how long scripts/run-sample.sh
# takes from Enter to the launcher's main window on the screen, over ROUNDS
# rounds after one not counted (it makes the sample release and the prefix
# once). Each round starts with nothing of the run running and ends the run
# as Ctrl-C does. Prints, per step the run command marks (QUORVEL_RUN_STEPS)
# and for the whole, the median (min, max) seconds.
#   bash bench/app/run_command_bench.sh [rounds] [run-sample.sh options]
# QUORVEL_BENCH_PEER names another clone (an earlier cut of the scripts):
# its run-sample.sh takes its turn in every round, first in one round and
# second in the next, with the same build, and the wholes' ratio is printed.
# It runs in run folders of its own (build/bench_run_command), on an X
# display of its own; it needs xdotool to see the window.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-7}
shift || true
command -v xdotool >/dev/null || { echo "needs xdotool (apt-get install xdotool)" >&2; exit 1; }
build=$(cd "${QUORVEL_BUILD_DIR:-$root/build}" && pwd)
work=$build/bench_run_command
mkdir -p "$work"
source "$root/scripts/xvfb.sh"
unset DISPLAY
trap 'xvfb_end' EXIT
xvfb_own 600
# The tests' one bound for a wait (tests/test_support/pump_until.h).
bound_s=120

# One round of the clone $1: prints "step seconds" lines, then "window" and
# "whole". Both clones run in the same run folder, so that each finds the
# same prefix and launcher folder.
round() {
  local clone=$1
  shift
  local steps=$work/steps
  rm -f "$steps"
  local start=$EPOCHREALTIME
  QUORVEL_RUN_DIR=$work QUORVEL_RUN_STEPS=$steps QUORVEL_BUILD_DIR=$build \
    bash "$clone/scripts/run-sample.sh" "$@" >"$work/run.log" 2>&1 &
  local run=$! shown=
  local deadline=$((SECONDS + bound_s))
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$run" 2>/dev/null; do
    # The main window: a mapped window of the launcher, larger than a tip.
    local id
    for id in $(xdotool search --onlyvisible --classname launcher.exe 2>/dev/null); do
      local WIDTH=0 HEIGHT=0
      eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null |
              grep -E '^(WIDTH|HEIGHT)=[0-9]+$')" || true
      if [ "$WIDTH" -ge 400 ] && [ "$HEIGHT" -ge 300 ]; then shown=$EPOCHREALTIME; break 2; fi
    done
    sleep 0.05
  done
  kill -TERM "$run" 2>/dev/null || true
  wait "$run" 2>/dev/null || true
  if [ -z "$shown" ]; then
    echo "no main window within ${bound_s}s; the run's output:" >&2
    cat "$work/run.log" >&2
    return 1
  fi
  # A peer from before the steps were marked gives the window and the whole only.
  { if [ -f "$steps" ]; then cat "$steps"; fi; echo "window $shown"; } |
    awk -v start="$start" '{ printf "%s %.3f\n", $1, $2 - (NR > 1 ? previous : start)
                             previous = $2 }
                           END { printf "whole %.3f\n", previous - start }' 
}

clones=("$root")
[ -z "${QUORVEL_BENCH_PEER:-}" ] || clones+=("$(cd "$QUORVEL_BENCH_PEER" && pwd)")
echo "run_command_bench: $rounds rounds of run-sample.sh $* (${clones[*]})," \
  "display $DISPLAY, load $(cut -d' ' -f1-3 /proc/loadavg)"
figures=$work/figures.$$
rm -f "$figures"
# The first makes the release and the prefix, which takes longer.
bound_s=600 round "$root" "$@" >/dev/null
[ -z "${QUORVEL_BENCH_PEER:-}" ] || round "${clones[1]}" "$@" >/dev/null
for ((r = 1; r <= rounds; r++)); do
  order=("${clones[@]}")
  [ $((r % 2)) = 1 ] || order=($(printf '%s\n' "${clones[@]}" | tac))
  for clone in "${order[@]}"; do
    echo -n "round $r $clone: "
    round "$clone" "$@" | sed "s|^|$clone |" | tee -a "$figures" | cut -d' ' -f2- | tr '\n' ' '
    echo
  done
done
python3 - "$figures" "${clones[@]}" <<'PY'
import statistics
import sys

figures, clones = sys.argv[1], sys.argv[2:]
order, values = {}, {}
for line in open(figures):
    clone, name, value = line.split()
    order.setdefault(clone, [])
    if name not in order[clone]:
        order[clone].append(name)
    values.setdefault((clone, name), []).append(float(value))
for clone in clones:
    print(clone)
    for name in order[clone]:
        v = values[(clone, name)]
        print("  %-10s median %6.2f s (min %.2f, max %.2f)"
              % (name, statistics.median(v), min(v), max(v)))
if len(clones) == 2:
    ratios = [a / b for a, b in zip(values[(clones[0], "whole")], values[(clones[1], "whole")])]
    print("whole, this / peer, round by round: median %.2f (min %.2f, max %.2f)"
          % (statistics.median(ratios), min(ratios), max(ratios)))
PY
rm -f "$figures"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
