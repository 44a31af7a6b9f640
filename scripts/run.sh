#!/usr/bin/env bash
# Starts the launcher under Wine, building whatever is missing first. It runs
# from run/ in the clone (QUORVEL_RUN_DIR to change it), a folder of its own
# where its "save" and "update" folders land, on the current display or, when
# there is none, on Xvfb. Arguments are handed to launcher.exe. When it ends
# (or on Ctrl-C), every process of its Wine prefix ends with it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/run-common.sh

run_build launcher

run=${QUORVEL_RUN_DIR:-run}
mkdir -p "$run"
cp "$build/app/launcher.exe" "$run/launcher.exe"

export QUORVEL_WINEPREFIX=${QUORVEL_WINEPREFIX:-$(cd "$build" && pwd)/wineprefix}
run_wait bash scripts/wine-run.sh "$run/launcher.exe" "$@"
