#!/usr/bin/env bash
# The run commands' build check (scripts/run-common.sh) on a small clone:
# a changed, added or removed source file or a changed build set-up calls
# for a build; what runs write (build trees, run folders) does not.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=
trap '[ -z "$work" ] || rm -rf "$work"' EXIT
work=$(mktemp -d)
cd "$work"
mkdir -p app/main build run/sample other-build .git
touch app/main/main.cc CMakeLists.txt build/CMakeCache.txt build/build.ninja \
  other-build/CMakeCache.txt .git/index
(source "$here/../../scripts/run-common.sh"; trap - EXIT; declare -f run_changed_since) \
  >functions.sh
source functions.sh
build=build
failed=0
# Each case: the change, and whether it calls for a build.
cases=(
  ":|no"
  "touch run/sample/served.json build/app.exe other-build/x.obj .git/index|no"
  "touch app/main/main.cc|yes"
  "touch app/main/new.cc|yes"
  "rm app/main/main.cc|yes"
  "touch build/build.ninja|yes"
)
for entry in "${cases[@]}"; do
  change=${entry%|*} expected=${entry#*|}
  find . -exec touch -d '2 hours ago' {} +
  touch -d '1 hour ago' stamp
  eval "$change"
  if run_changed_since stamp; then got=yes; else got=no; fi
  [ "$got" = "$expected" ] || { echo "FAIL: after '$change': build $got, wanted $expected"; failed=1; }
done
[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
