#!/usr/bin/env bash
# The launcher's main job on this machine, in one command: makes the sample
# release (the stand-in game as its TOLM.exe), starts the sample publisher on
# 127.0.0.1 serving one of its versions, and starts a launcher pointed at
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
#                                            RELEASE: 1, 2 or 3
#
# The release: the one named, else the one the launcher folder holds (the
# last served to it, or its game's; 1 for an empty folder). One older than
# the folder holds is refused: the game never goes back behind the player's
# back (--fresh starts over).
# --slow: the download servers send each reply at about 160 KiB/s, so that
# the download page (size, speed, time left, pause) can be watched.
# --predownload: the release after the served one is served as the
# pre-download, so that once the game is installed and current the main
# window's pre-download panel offers it (with --slow it trickles too); when
# there is none after it, the run says so and serves without.
#
# The launcher's folder (its settings and the installed game) is kept from
# one run to the next, so a run with a newer RELEASE updates the installed
# game, by patches where the release has them. --fresh starts over with an
# empty launcher folder.
#
# Everything lands in run/sample (QUORVEL_RUN_DIR/sample), with a Wine prefix
# of its own. Without a display it runs on the shared Xvfb display (:77, or
# QUORVEL_XVFB_DISPLAY; the next number that is free or this user's own when
# another server holds it), which only this user reaches: XAUTHORITY as
# printed.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/run-common.sh
fresh=0
slow=0
predownload=()
while [ $# -gt 0 ]; do
  case "$1" in
    --fresh) fresh=1 ;;
    --slow) slow=1 ;;
    --predownload) predownload=(--predownload) ;;
    *) break ;;
  esac
  shift
done
run=${QUORVEL_RUN_DIR:-run}/sample
# A relative folder is the clone's.
[ "${run#/}" != "$run" ] || run=$PWD/$run
export QUORVEL_WINEPREFIX=$run/wineprefix
mkdir -p "$run"
# Debian's interpreter for the run's Python scripts (they need only its
# standard library): a version manager's shim (pyenv's) takes seconds to
# start on a loaded machine, and the run starts Python seven times.
if [ -x /usr/bin/python3 ]; then
  mkdir -p "$run/bin"
  ln -sfn /usr/bin/python3 "$run/bin/python3"
  export PATH=$run/bin:$PATH
fi

# The display; then, while the rest gets ready, Wine's server and services
# (and on a first run the prefix), and the browser engine with the launcher
# waiting on it: the launcher starts once its folder is ready (a line on its
# input), or not at all when the run ends before.
export WINEPREFIX=$QUORVEL_WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEARCH=win64
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}
if [ -z "${DISPLAY:-}" ]; then
  source scripts/xvfb.sh
  xvfb_shared "${QUORVEL_XVFB_DISPLAY:-:77}"
  echo "display: $DISPLAY (XAUTHORITY=$XAUTHORITY)"
fi
run_step display
bash scripts/wine-run.sh cmd /c exit >/dev/null 2>&1 </dev/null &
wine_ready=$!
run_at_end "kill $wine_ready"
exec {go}> >(exec bash testing/cef_runtime/with_chromium.sh --or-drawn \
  bash -c 'read -r _ && exec wine "$0" </dev/null' "$run/launcher/launcher.exe")
launcher=$!
run_at_end "kill $launcher"

run_build launcher tolm_standin cef_runtime_folder
run_step build
# Made again when the stand-in game was rebuilt since.
if [ "$build/testing/game/TOLM.exe" -nt "$run/release/release.json" ]; then
  rm -rf "$run/release"
fi
if [ ! -f "$run/release/release.json" ]; then
  python3 testing/release/make_sample_release.py --tolm "$build/testing/game/TOLM.exe" \
    "$run/release" >/dev/null
fi
run_step release

[ "$fresh" = 1 ] && rm -rf "$run/launcher"
# The release to serve, from what the launcher folder holds.
chosen=$(python3 testing/release/choose_release.py "$run" "$run/release" "${predownload[@]}" "$@")
read -r version next <<<"$chosen"
# The served root: the chosen release, whose launcher is the one built here
# (the release's own launcher files are made-up bytes).
python3 testing/release/serve_root.py "$run/release" "$version" "$build/app/launcher.exe" "$run" \
  ${next:+"$next"}
run_step served

faults=()
if [ "$slow" = 1 ]; then
  for server in dl0 dl1 dl2; do
    faults+=(--fault "{\"server\": \"$server\", \"trickle_bytes\": 16384, \"trickle_ms\": 100}")
  done
fi
run_at_end 'python3 testing/publisher/publisher.py stop --dir "$run/publisher"'
python3 testing/publisher/publisher.py start --dir "$run/publisher" \
  --config "$run/publisher.json" --lifetime 86400 "${faults[@]}" >/dev/null &
publisher=$!

# The launcher: its executable (the one built here), while the publisher
# starts; its settings and the installed game stay from the last run.
mkdir -p "$run/launcher/save"
cp "$build/app/launcher.exe" "$run/launcher/launcher.exe"
# The browser runtime beside it (the stand-in: it drives the real engine,
# or paints each address in a colour of its own), so the main window shows
# the publisher's activity page.
rm -rf "$run/launcher/cef"
cp -R "$build/testing/cef_runtime/cef" "$run/launcher/cef"
run_step folder
wait "$publisher"
gate=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["urls"]["gate"])' \
  "$run/publisher/ports.json")
echo "publisher: $gate (release $version${next:+, pre-download release $next})"
# The server overrides.
printf '{"GateURLs": ["%s/"]}\n' "$gate" > "$run/launcher/save/setting.json"
run_step publisher
# The folder now holds this release, whatever the player does with it.
python3 testing/release/choose_release.py --record "$run" "$version"
# A prefix being made must be whole before the launcher starts in it.
wait "$wine_ready" || true
run_step wine

echo "launcher: $run/launcher (press Install, Update or Play; Ctrl-C ends the run)"
if command -v chromium >/dev/null || command -v chromium-headless-shell >/dev/null; then
  echo "browser: the real engine renders the web view"
else
  echo "browser: no chromium here; the stand-in draws the web view"
fi
run_step launch
# (Told in a subshell that ignores SIGPIPE: a launcher side that has ended
# already must not end this script before its clean-up.)
(trap '' PIPE; echo go >&"$go") 2>/dev/null || true
# The launcher and the engine end together; waited on, so that Ctrl-C
# reaches the trap at once.
wait "$launcher" || true
