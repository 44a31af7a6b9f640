#!/usr/bin/env bash
# Runs a command with a headless Chromium of its own for the stand-in
# browser runtime (testing/cef_runtime/engine_host.py keeps it): DevTools
# over a pipe whose ends are FIFOs in a folder private to the run, named by
# QUORVEL_STANDIN_ENGINE; no port. The engine, every process it started and
# the folder go when the command ends, and when this script ends however it
# ends. Without Chromium, or when it does not come up, the command runs
# without the variable (the stand-in then draws its pages).
set -uo pipefail

chromium=${QUORVEL_CHROMIUM:-$(command -v chromium || command -v chromium-headless-shell || true)}
host=
folder=
cleanup() {
  if [ -n "$host" ]; then
    kill -TERM "$host" 2>/dev/null
    wait "$host" 2>/dev/null
  fi
  # Left only when the host itself was killed outright.
  [ -n "$folder" ] && rm -rf "$folder"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

unset QUORVEL_STANDIN_ENGINE
if [ -n "$chromium" ]; then
  exec {line}< <(exec python3 "$(dirname "$0")/engine_host.py" "$chromium" "$$" </dev/null)
  host=$!
  read -r -t 30 folder <&"$line"
  exec {line}<&-
  if [ -n "$folder" ] && [ -p "$folder/to_engine" ]; then
    export QUORVEL_STANDIN_ENGINE=$folder
  else
    echo "with_chromium: $chromium did not come up" >&2
    [ -n "$folder" ] && tail -n 5 "$folder/engine.log" >&2
  fi
fi

"$@"
