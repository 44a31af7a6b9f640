#!/usr/bin/env bash
# scripts/run.sh from outside: once its launcher has ended, no process of its
# Wine prefix is left (no wineserver, no Wine service), and it returns the
# launcher's status. The launcher runs a mode that does its work and exits.
#   run_command_end_test.sh BUILD_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
source "$root/scripts/xvfb.sh"
# Its display and folder go however it ends.
work=
trap 'xvfb_end; [ -z "$work" ] || rm -rf "$work"' EXIT
work=$(mktemp -d)
prefix=$work/wineprefix
# The build tree's template, when it is made, spares a first start of Wine.
if [ -f "$build/wineprefix.template/.quorvel-ready" ]; then
  cp -al "$build/wineprefix.template" "$prefix.template"
fi
unset DISPLAY XAUTHORITY
xvfb_own 800 || exit 1
prefix_processes() {
  local p
  for p in /proc/[0-9]*; do
    { tr '\0' '\n' <"$p/environ" | grep -qx "WINEPREFIX=$prefix"; } 2>/dev/null &&
      echo "${p#/proc/} $(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)"
  done
  true
}
failed=0
QUORVEL_BUILD_DIR=$build QUORVEL_RUN_DIR=$work/run QUORVEL_WINEPREFIX=$prefix \
  bash "$root/scripts/run.sh" make_version 1_0_7 >"$work/out" 2>&1
status=$?
if [ "$status" != 0 ] || ! grep -q 1_0_7 "$work/run/launcher_version_map.txt" 2>/dev/null; then
  echo "FAIL: run.sh ended with $status, without the launcher's version map:"
  cat "$work/out"
  failed=1
fi
left=$(prefix_processes)
if [ -n "$left" ]; then
  echo "FAIL: processes of the run's prefix are left:"
  echo "$left"
  failed=1
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1
fi
[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
