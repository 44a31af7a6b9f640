#!/usr/bin/env bash
# at_dpi.sh DPI PROGRAM [ARGS...]: runs a test program under Wine, in the
# prefix and on the display of its own that QUORVEL_OWN_PREFIX gives it, with
# the screen's logical DPI set to DPI. The program learns the DPI it should
# see from QUORVEL_EXPECT_DPI.
set -euo pipefail
dpi=$1
shift
: "${QUORVEL_OWN_PREFIX:?a prefix of its own, or the DPI would reach other tests}"
QUORVEL_LOGPIXELS=$dpi QUORVEL_EXPECT_DPI=$dpi \
  exec "$(dirname "$0")/../../../scripts/wine-run.sh" "$@"
