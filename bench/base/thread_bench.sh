#!/usr/bin/env bash
# Runs the runtime benchmark under Wine and hands it the pid of the prefix's
# Wine server, whose CPU the idle figure counts beside the process's own.
# Usage: bench/base/thread_bench.sh [build] [seconds] [base_thread_bench.exe]
# (another build of the benchmark, an earlier one, in place of the built one)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
export QUORVEL_WINEPREFIX=$build/wineprefix
exe=$(realpath "${3:-$build/bench/base/base_thread_bench.exe}")
# A server of its own: one left spinning by an earlier, killed program would
# count here (so nothing else may use this prefix while the benchmark runs).
WINEPREFIX=$QUORVEL_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
WINEPREFIX=$QUORVEL_WINEPREFIX wineserver -w >/dev/null 2>&1 || true
# Started and found the way the other benchmarks do it (a server started
# with -p alone is not always up yet when looked for).
server=$(scripts/bench-wineserver.sh || true)
scripts/wine-run.sh "$exe" "${2:-10}" "${server:-0}"
