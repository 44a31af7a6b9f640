#!/usr/bin/env bash
# Configuring the launcher's link leaves nothing in the machine's temp folder
# (dlltool, which makes the delay-import archives, leaves empty files there).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=
trap '[ -z "$work" ] || rm -rf "$work"' EXIT
work=$(mktemp -d)
mkdir -p "$work/tmp" "$work/project"
cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(temp_check C CXX)
include("$root/cmake/LauncherStart.cmake")
add_executable(temp_check main.c)
quorvel_launcher_start_options(temp_check)
CMAKE
echo 'int main(void) { return 0; }' >"$work/project/main.c"
if ! TMPDIR=$work/tmp cmake -G Ninja -S "$work/project" -B "$work/build" \
     -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >"$work/log" 2>&1; then
  cat "$work/log"
  echo "FAIL: the configure did not end well"
  exit 1
fi
archives=$(ls "$work/build/delay_load/"*.a 2>/dev/null | wc -l)
[ "$archives" -gt 0 ] || { echo "FAIL: no delay-import archive was made"; exit 1; }
left=$(ls -A "$work/tmp")
[ -z "$left" ] || { echo "FAIL: left in the temp folder:" $left; exit 1; }
echo "PASS: $archives archives, nothing left in the temp folder"
