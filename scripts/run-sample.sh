#!/usr/bin/env bash
# The launcher's main job on this machine, in one command: makes the sample
# release (the stand-in game as its TOLM.exe), starts the sample publisher on
# 127.0.0.1 serving its first version, and starts a fresh launcher pointed at
# it through its server overrides ("save/setting.json"). The launcher checks
# itself, then "Install / Update / Play" installs the game and starts the
# stand-in game, whose window shows its version and the launcher's command
# line. The web view shows the publisher's activity page
# (testing/publisher/activity) through the stand-in browser runtime: rendered
# by a headless Chromium of the run's own when one is installed, else drawn
# by the stand-in (one colour per address).
# Closing the launcher (its close button, or "Exit" in the tray icon's
# menu), or Ctrl-C here, ends everything this started.
#
#   scripts/run-sample.sh [--fresh] [--slow] [--predownload] [RELEASE]
#                                            RELEASE: 1 (default), 2 or 3
#
# --slow: the download servers send each reply at about 160 KiB/s, so that
# the download page (size, speed, time left, pause) can be watched.
# --predownload: the next release (RELEASE + 1) is served as the
# pre-download, so that once the game is installed and current the main
# window's pre-download panel offers it (with --slow it trickles too).
#
# The launcher's folder (its settings and the installed game) is kept from
# one run to the next, so a run with a newer RELEASE updates the installed
# game, by patches where the release has them. --fresh starts over with an
# empty launcher folder.
#
# Everything lands in run/sample (QUORVEL_RUN_DIR/sample), with a Wine prefix
# of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${QUORVEL_BUILD_DIR:-build}
fresh=0
slow=0
predownload=0
while [ $# -gt 0 ]; do
  case "$1" in
    --fresh) fresh=1 ;;
    --slow) slow=1 ;;
    --predownload) predownload=1 ;;
    *) break ;;
  esac
  shift
done
version=${1:-1}
next=()
if [ "$predownload" = 1 ]; then
  if [ "$version" -ge 3 ]; then
    echo "--predownload needs a RELEASE below 3: the sample release has three" >&2
    exit 2
  fi
  next=($((version + 1)))
fi
if [ ! -f "$build/build.ninja" ]; then
  bash scripts/setup-host.sh
  prefix=$(bash scripts/build-deps.sh | tail -n 1)
  cmake -G Ninja -S . -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DQUORVEL_DEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target launcher tolm_standin cef_runtime_folder >/dev/null

run=${QUORVEL_RUN_DIR:-run}/sample
# A relative folder is the clone's.
[ "${run#/}" != "$run" ] || run=$PWD/$run
mkdir -p "$run"
# Made again when the stand-in game was rebuilt since.
if [ "$build/testing/game/TOLM.exe" -nt "$run/release/release.json" ]; then
  rm -rf "$run/release"
fi
if [ ! -f "$run/release/release.json" ]; then
  python3 testing/release/make_sample_release.py --tolm "$build/testing/game/TOLM.exe" \
    "$run/release" >/dev/null
fi

# The served root: the chosen release, whose launcher is the one built here
# (the release's own launcher files are made-up bytes).
[ "$fresh" = 1 ] && rm -rf "$run/launcher"
python3 testing/release/serve_root.py "$run/release" "$version" "$build/app/launcher.exe" "$run" \
  "${next[@]}"

export QUORVEL_WINEPREFIX=$run/wineprefix
publisher_started=0
cleanup() {
  trap - EXIT INT TERM
  [ "$publisher_started" = 1 ] && python3 testing/publisher/publisher.py stop --dir "$run/publisher" >/dev/null 2>&1 || true
  # Ends every process of this run's own prefix: the launcher, its temporary
  # copy and the game.
  WINEPREFIX=$QUORVEL_WINEPREFIX wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
trap 'echo "stopping"; exit 130' INT TERM

faults=()
if [ "$slow" = 1 ]; then
  for server in dl0 dl1 dl2; do
    faults+=(--fault "{\"server\": \"$server\", \"trickle_bytes\": 16384, \"trickle_ms\": 100}")
  done
fi
python3 testing/publisher/publisher.py start --dir "$run/publisher" \
  --config "$run/publisher.json" --lifetime 86400 "${faults[@]}" >/dev/null
publisher_started=1
gate=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["urls"]["gate"])' \
  "$run/publisher/ports.json")
echo "publisher: $gate (release $version${next:+, pre-download release $next})"

# The launcher: its executable (the one built here) and the server overrides;
# its settings and the installed game stay from the last run.
mkdir -p "$run/launcher/save"
cp "$build/app/launcher.exe" "$run/launcher/launcher.exe"
# The browser runtime beside it (the stand-in: it drives the real engine
# started below, or paints each address in a colour of its own), so the main
# window shows the publisher's activity page.
rm -rf "$run/launcher/cef"
cp -R "$build/testing/cef_runtime/cef" "$run/launcher/cef"
printf '{"GateURLs": ["%s/"]}\n' "$gate" > "$run/launcher/save/setting.json"
# The prefix and, without a display, Xvfb, as the tests have them; then the
# launcher itself, its output straight to this terminal.
bash scripts/wine-run.sh cmd /c exit >/dev/null 2>&1 || true
export WINEPREFIX=$QUORVEL_WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEARCH=win64
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}
export DISPLAY=${DISPLAY:-${QUORVEL_XVFB_DISPLAY:-:77}}
echo "launcher: $run/launcher (press Install, Update or Play; Ctrl-C ends the run)"
# In the background, so that Ctrl-C reaches this script's trap (bash runs a
# trap only once a foreground child has ended, and a hidden launcher may
# never end); the clean-up then ends the launcher and its game.
# The engine, when there is one, lives as long as the launcher.
if command -v chromium >/dev/null || command -v chromium-headless-shell >/dev/null; then
  echo "browser: the real engine renders the web view"
else
  echo "browser: no chromium here; the stand-in draws the web view"
fi
bash testing/cef_runtime/with_chromium.sh wine "$run/launcher/launcher.exe" </dev/null &
launcher_pid=$!
wait "$launcher_pid" || true
