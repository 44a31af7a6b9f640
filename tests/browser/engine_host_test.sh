#!/usr/bin/env bash
# The engine's host from outside: another local user reaches nothing (no
# port, a pipe folder it cannot enter), and neither a normal end nor SIGKILL
# of the wrapper leaves an engine process, the folder, or anything in the
# home or temporary folder behind. An engine that does not come up fails it
# at once, with the wrapper's reason.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wrapper=$here/../../testing/cef_runtime/with_chromium.sh
if ! command -v chromium >/dev/null && ! command -v chromium-headless-shell >/dev/null; then
  echo "SKIP: no chromium here (the test command's set-up installs it)"
  exit 77
fi
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# Its wrappers (each in a session of its own: TERM to the group ends the
# command, then the wrapper ends its engine), the killed wrapper's sleeper
# and its folders go however it ends; the folders once the engines are gone,
# which write into them.
work=
tmp=
first_pid=
wrapper_pid=
sleeper=
at_end() {
  local pid
  for pid in $first_pid $wrapper_pid; do
    kill -TERM -- "-$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  [ -z "$sleeper" ] || kill "$sleeper" 2>/dev/null
  rm -rf ${work:+"$work"} ${tmp:+"$tmp"}
}
trap at_end EXIT
work=$(mktemp -d)
# A home and a temporary folder of the test's own: what the engine leaves
# outside its folder shows there. Others may pass through to the folder,
# which alone keeps them out. (The temporary folder beside the work folder,
# not in it: the engine's socket paths must stay short.)
tmp=$(mktemp -d)
mkdir "$work/home"
chmod 755 "$tmp"
export HOME=$work/home TMPDIR=$tmp
left_outside() { find "$work/home" "$tmp" -mindepth 1 | head -n 5; }
# Polls `$1` (a command) until it holds, for at most the tests' one bound
# (tests/test_support/pump_until.h): it only guards against a hang.
wait_for() {
  local end=$((SECONDS + 120))
  until eval "$1"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}
# The pids of the engine's processes: those naming the run's folder.
engine_pids() { pgrep -f -- "--user-data-dir=$1/profile" || true; }

# A normal end: the command ends once the engine holds its profile (its
# temporary and crash-report folders are made by then).
setsid bash "$wrapper" bash -c 'echo "$QUORVEL_STANDIN_ENGINE" >"$0/ended"
  for _ in $(seq 1200); do [ -L "$QUORVEL_STANDIN_ENGINE/profile/SingletonLock" ] && exit 0; sleep 0.1; done
  exit 1' "$work" &
first_pid=$!
wait "$first_pid"
status=$?
first_pid=
# The wrapper said why above.
[ -s "$work/ended" ] || { echo "FAIL: chromium did not come up"; exit 1; }
[ "$status" = 0 ] || fail "the engine held no profile"
ended=$(cat "$work/ended")
if [ -n "$ended" ]; then
  wait_for '[ -z "$(engine_pids "$ended")" ]' || fail "engine processes left after a normal end"
  [ -e "$ended" ] && fail "the folder $ended is left after a normal end"
else
  fail "chromium did not come up for the normal end"
fi
[ -z "$(left_outside)" ] || fail "left outside the folder after a normal end: $(left_outside)"
rm -f "$work/ended"

setsid bash "$wrapper" bash -c 'echo "$QUORVEL_STANDIN_ENGINE" >"$0/folder.tmp"; mv "$0/folder.tmp" "$0/folder"; exec sleep 300' "$work" &
wrapper_pid=$!
wait_for '[ -s "$work/folder" ] || ! kill -0 "$wrapper_pid" 2>/dev/null' ||
  { echo "FAIL: the wrapper named no engine folder"; kill -9 "$wrapper_pid"; exit 1; }
folder=$(cat "$work/folder" 2>/dev/null)
[ -n "$folder" ] || { echo "FAIL: chromium did not come up"; kill -9 "$wrapper_pid"; exit 1; }
wait_for '[ -n "$(engine_pids "$folder")" ]' || fail "no engine process"
sleeper=$(pgrep -P "$wrapper_pid" -x sleep)

# No listening socket of any engine process, on any address.
listening=$(awk '$4 == "0A" {print $10}' /proc/net/tcp /proc/net/tcp6 | sort -u)
for pid in $(engine_pids "$folder"); do
  for inode in $(ls -l "/proc/$pid/fd" 2>/dev/null | sed -n 's/.*socket:\[\([0-9]*\)\].*/\1/p'); do
    grep -qx "$inode" <<<"$listening" && fail "engine process $pid listens (socket $inode)"
  done
done
[ -e "$folder/profile/DevToolsActivePort" ] && fail "the engine wrote a DevTools port"
[ "$(stat -c %a "$folder")" = 700 ] || fail "the folder's mode is $(stat -c %a "$folder")"

# Another user can neither open the pipe nor read the profile. A read-write
# open of a pipe never waits for a peer: it fails at once when refused, and
# succeeds at once when it is not.
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
  as_nobody() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }
  as_nobody bash -c 'exec 3<>"$0/to_engine"' "$folder" 2>/dev/null &&
    fail "nobody opened the engine's pipe to it"
  as_nobody bash -c 'exec 3<>"$0/from_engine"' "$folder" 2>/dev/null &&
    fail "nobody opened the engine's pipe from it"
  as_nobody ls "$folder/profile" >/dev/null 2>&1 && fail "nobody listed the profile"
else
  echo "not root: the other user's attempts are not tried"
fi

# SIGKILL of the wrapper's whole group, as a test runner's time-out does:
# the engine and the folder go all the same.
kill -KILL -- "-$(ps -o pgid= -p "$wrapper_pid" | tr -d ' ')"
wait "$wrapper_pid" 2>/dev/null
wrapper_pid=
wait_for '[ -z "$(engine_pids "$folder")" ]' || fail "engine processes left: $(engine_pids "$folder")"
wait_for '[ ! -e "$folder" ]' || fail "the folder $folder is left"
[ -z "$(left_outside)" ] || fail "left outside the folder after SIGKILL: $(left_outside)"
[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
