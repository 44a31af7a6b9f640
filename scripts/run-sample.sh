#!/usr/bin/env bash
# The launcher's main job on this machine, in one command: makes the sample
# release (the stand-in game as its TOLM.exe), starts the sample publisher on
# 127.0.0.1 serving its first version, and starts a fresh launcher pointed at
# it through its server overrides ("save/setting.json"). The launcher checks
# itself, then "Install / Update / Play" installs the game and starts the
# stand-in game, whose window shows its version and the launcher's command
# line. The web view shows the publisher's activity page
# (testing/publisher/activity) through the stand-in browser runtime.
# Closing the launcher (its close button, or "Exit" in the tray icon's
# menu), or Ctrl-C here, ends everything this started.
#
#   scripts/run-sample.sh [--fresh] [RELEASE]     RELEASE: 1 (default), 2 or 3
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
if [ "${1:-}" = "--fresh" ]; then
  fresh=1
  shift
fi
version=${1:-1}
if [ ! -f "$build/build.ninja" ]; then
  bash scripts/setup-host.sh
  prefix=$(bash scripts/build-deps.sh | tail -n 1)
  cmake -G Ninja -S . -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DQUORVEL_DEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target launcher tolm_standin cef_runtime_folder >/dev/null

run=$PWD/${QUORVEL_RUN_DIR:-run}/sample
mkdir -p "$run"
if [ ! -f "$run/release/release.json" ]; then
  python3 testing/release/make_sample_release.py --tolm "$build/testing/game/TOLM.exe" \
    "$run/release" >/dev/null
fi

# The served root: the chosen release, whose launcher is the one built here
# (the release's own launcher files are made-up bytes).
rm -rf "$run/root"
[ "$fresh" = 1 ] && rm -rf "$run/launcher"
cp -R "$run/release/release-$version" "$run/root"
cp "$build/app/launcher.exe" "$run/root/launcher.exe"
python3 - "$run" <<'EOF'
import hashlib, json, os, sys
run = sys.argv[1]
exe = open(os.path.join(run, "root", "launcher.exe"), "rb").read()
launcher_map = {"version": {"md5": "1_0_0"},
                "launcher.exe": {"md5": hashlib.md5(exe).hexdigest(), "size": len(exe)}}
json.dump(launcher_map, open(os.path.join(run, "root", "launcher_version_map.txt"), "w"), indent=1)
config = json.load(open(os.path.join(run, "root", "publisher.json")))
config["root"] = os.path.join(run, "root")
json.dump(config, open(os.path.join(run, "publisher.json"), "w"), indent=1)
EOF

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

python3 testing/publisher/publisher.py start --dir "$run/publisher" \
  --config "$run/publisher.json" --lifetime 86400 >/dev/null
publisher_started=1
gate=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["urls"]["gate"])' \
  "$run/publisher/ports.json")
echo "publisher: $gate (release $version)"

# The launcher: its executable (the one built here) and the server overrides;
# its settings and the installed game stay from the last run.
mkdir -p "$run/launcher/save"
cp "$build/app/launcher.exe" "$run/launcher/launcher.exe"
# The browser runtime beside it (the stand-in: it paints each address in a
# colour of its own), so the main window shows the publisher's activity page.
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
wine "$run/launcher/launcher.exe" </dev/null &
launcher_pid=$!
wait "$launcher_pid" || true
