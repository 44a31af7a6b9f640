#!/usr/bin/env bash
# The main window's figures (main_window_bench.cc): first visible frame
# beside a minimal layered window, CPU at rest (window shown, in the tray)
# beside the floor of a bare 2 ms repeating wait, private memory at rest, the
# close, and CPU while downloading, each with Wine's server; medians of
# several rounds, in a Wine prefix and on an X display of their own (no other
# program's window on the screen it reads), against the sample publisher
# serving the sample release slowly (4 KiB per reply every 100 ms).
#   bash bench/app/main_window_bench.sh [build-dir] [runs] [seconds] [launcher.exe] [earlier launcher.exe]
# (another launcher.exe, an earlier or trial build, in place of the built
# one; an earlier build's launcher.exe takes its turn in every round, served
# as the current launcher by a publisher of its own, so that neither build
# updates itself; it runs with the browser runtime stand-in built beside it
# when there is one.) QUORVEL_BENCH_NAME names the work folder and Wine
# prefix (default main_window), so that two runs can go side by side.
# QUORVEL_BENCH_STILL=1 tells the drawn page to hold still, as a page where
# nothing moves; by default it repaints four times a second.
# QUORVEL_BENCH_WM=1 puts a window manager (twm) on the bench's display.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
seconds=${3:-10}
launcher=$(realpath "${4:-$build/app/launcher.exe}")
earlier=${5:+$(realpath "$5")}
exe=$build/bench/app/main_window_bench.exe
floor=$build/bench/base/base_thread_bench.exe
hello=$build/bench/app/hello_window.exe
cef=$build/testing/cef_runtime/cef
[ -f "$exe" ] && [ -f "$build/app/launcher.exe" ] && [ -f "$build/testing/game/TOLM.exe" ] &&
  [ -f "$floor" ] && [ -f "$hello" ] && [ -f "$cef/libcef.dll" ] || {
  echo "build first: cmake --build $build --target main_window_bench launcher tolm_standin" \
    "base_thread_bench hello_window cef_runtime_folder" >&2
  exit 1
}
name=${QUORVEL_BENCH_NAME:-main_window}
work=$build/bench_$name
mkdir -p "$work"
if [ "$build/testing/game/TOLM.exe" -nt "$work/release/release.json" ]; then
  rm -rf "$work/release"
  python3 "$root/testing/release/make_sample_release.py" --tolm "$build/testing/game/TOLM.exe" \
    "$work/release" >/dev/null
fi
faults=()
for server in dl0 dl1 dl2; do
  faults+=(--fault "{\"server\": \"$server\", \"trickle_bytes\": 4096, \"trickle_ms\": 100}")
done
publishers=()
stop_publishers() {
  for dir in "${publishers[@]}"; do
    python3 "$root/testing/publisher/publisher.py" stop --dir "$dir" >/dev/null 2>&1 || true
  done
}
# The bench's own Wine server and display go with it.
stop_all() {
  stop_publishers
  # A server already gone must not stop the display's end below (set -e).
  [ -z "${QUORVEL_WINEPREFIX:-}" ] || WINEPREFIX=$QUORVEL_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  # twm ends with its display.
  [ -z "${own_display:-}" ] || xvfb_end
}
trap stop_all EXIT
# Serves the release with launcher $1 as the current launcher from folder $2;
# prints its gate.
serve() {
  python3 "$root/testing/release/serve_root.py" "$work/release" 1 "$1" "$2"
  python3 "$root/testing/publisher/publisher.py" start --dir "$2/publisher" \
    --config "$2/publisher.json" --lifetime 3600 "${faults[@]}" >/dev/null
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["urls"]["gate"])' \
    "$2/publisher/ports.json"
}
gate=$(serve "$launcher" "$work")
publishers+=("$work/publisher")
earlier_gate=
earlier_cef=
if [ -n "$earlier" ]; then
  earlier_cef=$(dirname "$earlier")/../testing/cef_runtime/cef
  [ -f "$earlier_cef/libcef.dll" ] || earlier_cef=$cef
  earlier_gate=$(serve "$earlier" "$work/earlier")
  publishers+=("$work/earlier/publisher")
fi

export QUORVEL_WINEPREFIX=$build/wineprefix-$name
unset DISPLAY XAUTHORITY
# A display nobody else uses, unless one is named (then shared as the run
# command's is, which may take the next number).
source "$root/scripts/xvfb.sh"
if [ -z "${QUORVEL_BENCH_DISPLAY:-}" ]; then
  own_display=1
  xvfb_own 1000
else
  xvfb_shared "$QUORVEL_BENCH_DISPLAY"
fi
display=$DISPLAY
# A player's desktop has a window manager; Xvfb alone has none, and Wine's
# tray then waits 2 s for one when its last icon goes. QUORVEL_BENCH_WM=1
# runs twm on the bench's own display, so the close shows the launcher's own
# cost (the minimal window with a tray icon shows which case ran).
if [ -n "${QUORVEL_BENCH_WM:-}" ] && [ -n "${own_display:-}" ]; then
  command -v twm >/dev/null || { echo "QUORVEL_BENCH_WM needs twm (apt-get install twm)" >&2; exit 1; }
  # Only the core "fixed" font is sure to be there; windows are placed
  # without waiting for a click.
  { printf '%s "fixed"\n' TitleFont ResizeFont MenuFont IconFont IconManagerFont
    echo RandomPlacement; } >"$work/twmrc"
  setsid twm -f "$work/twmrc" >/dev/null 2>&1 </dev/null &
fi
server=
for _ in 1 2 3; do
  server=$("$root/scripts/bench-wineserver.sh" || true)
  [ -n "$server" ] && break
  sleep 1
done
export QUORVEL_WINESERVER_PID=$server
echo "launcher: $launcher, gate $gate${earlier:+; earlier: $earlier, gate $earlier_gate}," \
  "display $display, wineserver pid ${server:-unknown}"
w() { WINEPREFIX=$QUORVEL_WINEPREFIX winepath -w "$1" 2>/dev/null; }
"$root/scripts/wine-run.sh" "$exe" "$(w "$launcher")" "$runs" "$gate" "$seconds" "$(w "$floor")" \
  "$(w "$hello")" "$(w "$cef")" "$(w "$work/release/installed/game-1")" \
  ${earlier:+"$(w "$earlier")" "$earlier_gate" "$(w "$earlier_cef")"}
