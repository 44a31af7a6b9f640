#!/usr/bin/env bash
# at_dpi.sh DPI PROGRAM [ARGS...]: runs a test program under Wine in the
# prefix QUORVEL_WINEPREFIX names (one of its own) with the screen's logical
# DPI set to DPI. The program learns the DPI it should see from
# QUORVEL_EXPECT_DPI.
set -euo pipefail
dpi=$1
shift
run=$(dirname "$0")/../../../scripts/wine-run.sh
"$run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
status=0
QUORVEL_EXPECT_DPI=$dpi "$run" "$@" || status=$?
# The prefix is kept for the setting above, so its server and Wine's helper
# processes would outlive the test: they end with it.
WINEPREFIX=$QUORVEL_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
exit "$status"
