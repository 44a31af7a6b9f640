#!/usr/bin/env bash
# The one test command: installs what is missing, cross-builds the
# dependencies into their cache (or reuses it), builds everything and runs
# every test under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/progress.sh

bash scripts/setup-host.sh
prefix=$(bash scripts/build-deps.sh | tail -n 1)
build=${QUORVEL_BUILD_DIR:-build}

# Every process of the run carries this mark, whatever prefix and depth a
# test started it in: what the run leaves (a test killed by its CTest guard
# skips its own clean-up; a kept prefix's server, the 144-DPI tests', would
# linger for its persistence time) is ended by it when the command ends,
# however it ends.
run_mark=$(cat /proc/sys/kernel/random/uuid)
trap 'python3 scripts/end_test_run.py "$run_mark"' EXIT

cmake -G Ninja -S . -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DQUORVEL_DEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_THREAD_CHECKS=ON >/dev/null
# The template the tests' prefixes are copied from needs nothing built: it
# is made while the build runs, instead of holding every test of the first
# wave back until it is.
QUORVEL_TEST_RUN=$run_mark QUORVEL_WINEPREFIX=$(cd "$build" && pwd)/wineprefix \
  QUORVEL_OWN_PREFIX=template-check \
  bash scripts/wine-run.sh cmd /c exit 0 >/dev/null 2>&1 </dev/null &
prefix_job=$!
progress_run build "$build/build.log" cmake --build "$build" -j "$(nproc)"
# Its failure is the tests' to meet and tell.
wait "$prefix_job" || true
status=0
QUORVEL_TEST_RUN=$run_mark ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@" ||
  status=$?
exit "$status"
