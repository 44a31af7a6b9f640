#!/usr/bin/env bash
# Runs a command with a headless Chromium of its own for the stand-in
# browser runtime: a fresh profile, DevTools on a free loopback port, the
# port in QUORVEL_STANDIN_DEVTOOLS_PORT. The browser and its profile go when
# the command ends. Without Chromium, or when it does not come up, the
# command runs without the variable (the stand-in then draws its pages).
set -uo pipefail

chromium=${QUORVEL_CHROMIUM:-$(command -v chromium || command -v chromium-headless-shell || true)}
profile=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-chromium.XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill -TERM -- "-$pid" 2>/dev/null
    # Gone once only its zombie is left (reaped by the wait below).
    for _ in $(seq 100); do
      case $(ps -o stat= -p "$pid" 2>/dev/null) in Z*|'') break ;; esac
      sleep 0.05
    done
    kill -KILL -- "-$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # Its zygotes run in sessions of their own: found by this run's profile.
    for stray in $(ps -eo pid=,args= | awk -v p="--user-data-dir=$profile" 'index($0, p) {print $1}'); do
      kill -KILL "$stray" 2>/dev/null
    done
  fi
  rm -rf "$profile"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

if [ -n "$chromium" ]; then
  # Its own process group, so that its helpers go with it.
  setsid "$chromium" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars --disable-crash-reporter --disable-breakpad \
    --remote-debugging-address=127.0.0.1 --remote-debugging-port=0 \
    --user-data-dir="$profile" about:blank >"$profile.log" 2>&1 </dev/null &
  pid=$!
  for _ in $(seq 200); do
    # Whole once its second line, the browser's path, is there.
    grep -qs /devtools/ "$profile/DevToolsActivePort" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  port=$(head -n 1 "$profile/DevToolsActivePort" 2>/dev/null)
  if [ -n "$port" ]; then
    export QUORVEL_STANDIN_DEVTOOLS_PORT=$port
  else
    echo "with_chromium: $chromium did not come up:" >&2
    tail -n 5 "$profile.log" >&2
  fi
  rm -f "$profile.log"
fi

"$@"
