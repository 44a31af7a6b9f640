#!/usr/bin/env bash
# scripts/end_test_run.py from outside. Two tests are killed the way CTest's
# guard kills one (their wine-run.sh and its children, SIGKILL, no clean-up)
# while a game they started, which needs no display, runs on: their
# prefixes' servers and services stay, one prefix deep in a folder, the
# other's folder removed. The end of their run ends every process they
# left, and leaves a server that is not the run's alone.
#   test_run_end_test.sh BUILD_DIR WINE_DESKTOP_EXE GAME_EXE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
desktop=$2
work=$(mktemp -d)
# A run inside the one this test belongs to (if any): what it leaves is that
# run's too, were this test killed half-way.
outer=${QUORVEL_TEST_RUN:-}
mark=${outer:+$outer/}test-run-end-$(cat /proc/sys/kernel/random/uuid)
# The tests' one bound for a wait (tests/test_support/pump_until.h).
bound_s=120
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# "pid command" of every process whose environment carries QUORVEL_TEST_RUN=$1.
marked() {
  python3 - "$1" <<'PY'
import os, sys
wanted = b"QUORVEL_TEST_RUN=" + sys.argv[1].encode()
for pid in filter(str.isdigit, os.listdir("/proc")):
    try:
        if wanted in open(f"/proc/{pid}/environ", "rb").read().split(b"\0"):
            print(pid, open(f"/proc/{pid}/cmdline", "rb").read().replace(b"\0", b" ").decode())
    except OSError:
        pass
PY
}

# Polls `$@` until it succeeds; fails when the bound passed first.
wait_for() {
  local end=$((SECONDS + bound_s))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.5
  done
}

# As CTest ends a test at its guard: the process stopped, its children
# (found by their parent) killed first, then itself, all with SIGKILL.
kill_tree() {
  local child
  kill -STOP "$1" 2>/dev/null
  for child in $(ps -o pid= --ppid "$1"); do kill_tree "$child"; done
  kill -KILL "$1" 2>/dev/null
}

deep=$work/a/b/c/wineprefix
mkdir -p "$(dirname "$deep")" "$work/bystander"
# The build tree's template, when it is made, spares a first start of Wine.
if [ -f "$build/wineprefix.template/.quorvel-ready" ]; then
  cp -al "$build/wineprefix.template" "$deep.template"
fi
# The stand-in game without its window until told: it needs no display.
mkdir "$work/game"
cp "$3" "$work/game/TOLM.exe"
echo "window=late" >"$work/game/TOLM.standin"
game=Z:$(echo "$work/game/TOLM.exe" | tr / '\\')

# A server that is not of the run (another run's): not its mark.
(
  if [ -n "$outer" ]; then export QUORVEL_TEST_RUN=$outer; else unset QUORVEL_TEST_RUN; fi
  WINEPREFIX=$work/bystander wineserver -p >/dev/null 2>&1 </dev/null
)
bystander_server() {
  local p
  for p in /proc/[0-9]*; do
    case "$(readlink "$p/exe" 2>/dev/null)" in */wineserver*) ;; *) continue ;; esac
    { tr '\0' '\n' <"$p/environ" | grep -qx "WINEPREFIX=$work/bystander"; } 2>/dev/null &&
      return 0
  done
  return 1
}
wait_for bystander_server || fail "the bystander's server did not start"

# Two tests of the run, each in its own prefix with its own display, each
# starting the game and then a program with a window, which holds it.
start_test() {
  (
    unset DISPLAY XAUTHORITY
    export QUORVEL_TEST_RUN=$mark QUORVEL_WINEPREFIX=$deep QUORVEL_OWN_PREFIX=$1 \
      QUORVEL_WINE_DESKTOP=$desktop
    exec bash "$root/scripts/wine-run.sh" cmd /c "start $game & notepad" \
      >"$work/$1.out" 2>&1 </dev/null
  ) &
}
start_test killed_a
killed_a=$!
start_test killed_b
killed_b=$!
# By the programs' own names (not the command lines that start them).
both_run() {
  local programs
  programs=$(marked "$mark" | cut -d' ' -f2)
  [ "$(grep -c 'TOLM\.exe$' <<<"$programs")" = 2 ] &&
    [ "$(grep -c 'notepad' <<<"$programs")" = 2 ]
}
wait_for both_run || fail "the two tests' programs did not start: $(cat "$work"/killed_*.out)"
kill_tree "$killed_a"
kill_tree "$killed_b"
wait "$killed_a" "$killed_b" 2>/dev/null
# The second test's prefix removed, as a test's own clean-up would have.
rm -rf "$deep.own/killed_b"
marked "$mark" | grep -q wineserver || fail "the killed tests left no server: nothing to end"

python3 "$root/scripts/end_test_run.py" "$mark" >"$work/end.out" 2>&1
cat "$work/end.out"
no_marked() { [ -z "$(marked "$mark")" ]; }
if ! wait_for no_marked; then
  fail "processes of the run are left after its end:"
  marked "$mark"
fi
grep -qF "ended the Wine server of $deep.own/killed_a" "$work/end.out" ||
  fail "the deep prefix's server was not ended through its prefix"
bystander_server || fail "the server that is not of the run was ended too"

python3 "$root/scripts/end_test_run.py" "$mark" >/dev/null 2>&1
WINEPREFIX=$work/bystander wineserver -k >/dev/null 2>&1
WINEPREFIX=$work/bystander wineserver -w >/dev/null 2>&1
rm -rf "$work"
[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
