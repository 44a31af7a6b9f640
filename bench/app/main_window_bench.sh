#!/usr/bin/env bash
# The main window's figures (main_window_bench.cc): first frame, idle and
# downloading CPU with the wineserver's, private memory at idle; medians of
# several runs, in a Wine prefix of its own, against the sample publisher
# serving the sample release slowly (4 KiB per reply every 100 ms).
#   bash bench/app/main_window_bench.sh [build-dir] [runs] [seconds] [launcher.exe]
# (another launcher.exe, an earlier or trial build, in place of the built one)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
seconds=${3:-10}
launcher=$(realpath "${4:-$build/app/launcher.exe}")
exe=$build/bench/app/main_window_bench.exe
[ -f "$exe" ] && [ -f "$build/app/launcher.exe" ] && [ -f "$build/testing/game/TOLM.exe" ] || {
  echo "build first: cmake --build $build --target main_window_bench launcher tolm_standin" >&2
  exit 1
}
work=$build/bench_main_window
mkdir -p "$work"
if [ "$build/testing/game/TOLM.exe" -nt "$work/release/release.json" ]; then
  rm -rf "$work/release"
  python3 "$root/testing/release/make_sample_release.py" --tolm "$build/testing/game/TOLM.exe" \
    "$work/release" >/dev/null
fi
python3 "$root/testing/release/serve_root.py" "$work/release" 1 "$launcher" "$work"
faults=()
for server in dl0 dl1 dl2; do
  faults+=(--fault "{\"server\": \"$server\", \"trickle_bytes\": 4096, \"trickle_ms\": 100}")
done
python3 "$root/testing/publisher/publisher.py" start --dir "$work/publisher" \
  --config "$work/publisher.json" --lifetime 3600 "${faults[@]}" >/dev/null
trap 'python3 "$root/testing/publisher/publisher.py" stop --dir "$work/publisher" >/dev/null 2>&1 || true' EXIT
gate=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["urls"]["gate"])' \
  "$work/publisher/ports.json")

export QUORVEL_WINEPREFIX=$build/wineprefix-bench
server=$("$root/scripts/bench-wineserver.sh")
export QUORVEL_WINESERVER_PID=$server
echo "launcher: $launcher, gate $gate, wineserver pid ${server:-unknown}"
"$root/scripts/wine-run.sh" "$exe" "$(winepath -w "$launcher" 2>/dev/null)" \
  "$runs" "$gate" "$seconds"
