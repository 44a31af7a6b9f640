#!/usr/bin/env bash
# The stand-in runtime driving a real headless engine: latency, frame rate
# and CPU per frame, in a prefix of its own so that no other program shares
# its wineserver, whose CPU the benchmark counts too. Each repeat starts the
# engine afresh.
#   bash bench/browser/engine_latency_bench.sh [build-dir] [runs] [repeats]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-10}
repeats=${3:-3}
exe=$build/bench/browser/engine_latency_bench.exe
[ -f "$exe" ] || { echo "build first: $exe is missing" >&2; exit 1; }
export QUORVEL_WINEPREFIX=$build/wineprefix-bench
export QUORVEL_WINESERVER_PID=$("$root/scripts/bench-wineserver.sh")
[ -n "$QUORVEL_WINESERVER_PID" ] ||
  echo "wineserver of $QUORVEL_WINEPREFIX not found: its CPU is not counted" >&2

for repeat in $(seq "$repeats"); do
  echo "== repeat $repeat of $repeats, $runs runs"
  "$root/testing/cef_runtime/with_chromium.sh" "$root/scripts/wine-run.sh" "$exe" "$runs"
done
# The peer: the stand-in's drawn back end, no engine.
echo "== drawn back end, $runs runs"
(unset QUORVEL_STANDIN_ENGINE; "$root/scripts/wine-run.sh" "$exe" "$runs")
