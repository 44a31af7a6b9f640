#!/usr/bin/env bash
# scripts/run.sh from outside: once its launcher has ended, no process of its
# Wine prefix is left (no wineserver, no Wine service), and it returns the
# launcher's status. The launcher runs a mode that does its work and exits;
# then a build tree of the test's own puts a program that ends with status 3
# in the launcher's place.
#   run_command_end_test.sh BUILD_DIR EXIT_STATUS_EXE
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
# One grep over every process: a few forks per process take minutes on a
# loaded machine.
prefix_processes() {
  local environ p
  while IFS= read -r environ; do
    p=${environ%/environ}
    echo "${p#/proc/} $(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)"
  done < <(grep -lxzF "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null)
  true
}
failed=0
# Runs run.sh with the build tree $1 and the arguments after $2: it must
# return its launcher's status, $2, and leave no process behind.
run_ends() {
  local tree=$1 wanted=$2 status left
  shift 2
  QUORVEL_BUILD_DIR=$tree QUORVEL_RUN_DIR=$work/run QUORVEL_WINEPREFIX=$prefix \
    bash "$root/scripts/run.sh" "$@" >"$work/out" 2>&1
  status=$?
  if [ "$status" != "$wanted" ]; then
    echo "FAIL: run.sh $* ended with $status where its launcher ended with $wanted:"
    cat "$work/out"
    failed=1
  fi
  left=$(prefix_processes)
  if [ -n "$left" ]; then
    echo "FAIL: processes of the prefix of run.sh $* are left:"
    echo "$left"
    failed=1
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
    WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1
  fi
}
run_ends "$build" 0 make_version 1_0_7
if ! grep -q 1_0_7 "$work/run/launcher_version_map.txt" 2>/dev/null; then
  echo "FAIL: the launcher wrote no version map"
  failed=1
fi
# The test's build tree: ninja's file and the least of a cache that
# "cmake --build" takes, whose launcher target is the program given.
own=$work/build
mkdir -p "$own"
cat >"$own/build.ninja" <<NINJA
rule copy
  command = mkdir -p app && cp \$in \$out
build app/launcher.exe: copy $2
build launcher: phony app/launcher.exe
NINJA
printf '%s\n' CMAKE_PROJECT_NAME:STATIC=own CMAKE_GENERATOR:INTERNAL=Ninja \
  "CMAKE_MAKE_PROGRAM:FILEPATH=$(command -v ninja)" >"$own/CMakeCache.txt"
run_ends "$own" 3 3
[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
