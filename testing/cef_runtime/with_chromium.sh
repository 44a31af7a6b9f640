#!/usr/bin/env bash
# Runs a command with a headless Chromium of its own for the stand-in
# browser runtime (testing/cef_runtime/engine_host.py keeps it): DevTools
# over a pipe whose ends are FIFOs in a folder private to the run, named by
# QUORVEL_STANDIN_ENGINE; no port. The engine, every process it started and
# the folder go when the command ends, and when this script ends however it
# ends. Without Chromium the command runs without the variable (the stand-in
# then draws its pages).
#
#   with_chromium.sh [--or-drawn] COMMAND...
#
# A Chromium that is there but does not come up fails the run at once, with
# the reason, and the command does not run: a test of the engine must not
# pass on the drawn pages nor wait out its guard. With --or-drawn (a person's
# run) the command runs on the drawn pages instead.
set -uo pipefail

or_drawn=
if [ "${1:-}" = --or-drawn ]; then
  or_drawn=1
  shift
fi
chromium=${QUORVEL_CHROMIUM:-$(command -v chromium || command -v chromium-headless-shell || true)}
# The tests' one bound for a wait (tests/test_support/pump_until.h): the
# engine's start on a machine loaded many times over its cores is slow, not
# hung.
bound_s=120
host=
folder=
end_host() {
  if [ -n "$host" ]; then
    kill -TERM "$host" 2>/dev/null
    wait "$host" 2>/dev/null
  fi
  host=
  # Left only when the host itself was killed outright.
  [ -n "$folder" ] && rm -rf "$folder"
  folder=
}
trap end_host EXIT
trap 'exit 143' TERM INT HUP

unset QUORVEL_STANDIN_ENGINE
if [ -n "$chromium" ]; then
  # The host prints the folder once the engine answers, or an empty line
  # (and why) as soon as it ended instead.
  # Debian's interpreter where there is one: a version manager's shim takes
  # seconds to start on a loaded machine.
  python=python3
  [ ! -x /usr/bin/python3 ] || python=/usr/bin/python3
  exec {line}< <(exec "$python" "$(dirname "$0")/engine_host.py" "$chromium" "$$" </dev/null)
  host=$!
  read -r -t "$bound_s" folder <&"$line"
  status=$?
  exec {line}<&-
  if [ -n "$folder" ] && [ -p "$folder/to_engine" ]; then
    export QUORVEL_STANDIN_ENGINE=$folder
  else
    if [ "$status" -gt 128 ]; then
      echo "with_chromium: $chromium did not answer within $bound_s s" >&2
    else
      echo "with_chromium: $chromium did not come up" >&2
    fi
    end_host
    [ -n "$or_drawn" ] || exit 1
    echo "with_chromium: the stand-in draws the pages" >&2
  fi
fi

"$@"
