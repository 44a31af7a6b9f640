#!/usr/bin/env bash
# Runs a Windows executable under Wine for CTest. Wine's debug output off but
# for its errors in a test's own prefix, and an Xvfb display when none is set
# (scripts/xvfb.sh: only this user's programs reach it).
#
# Prefixes: a template per build tree, made once (wineboot, then the font
# links, then its server ended, so every prefix copied from it is whole before
# any program runs in it). Each test sets QUORVEL_OWN_PREFIX to its name: it
# runs in a fresh copy of its own, with its own wineserver and Xvfb display,
# removed when it ends, so that it meets no other test's launcher, game,
# windows or server. Without it a program runs in the one shared copy, whose
# wineserver is kept alive between runs (a warm start costs tens of
# milliseconds instead of seconds): the run command and the benches.
set -euo pipefail

: "${QUORVEL_WINEPREFIX:?set by the build to the wine prefix of the build tree}"
# A test that fails as its program starts has only Wine's errors to show
# (they are quiet in a passing run, but for wineboot's, which the disabled
# menu builder makes at every start); the run command and the benches print
# none.
if [ -n "${QUORVEL_OWN_PREFIX:-}" ]; then
  export WINEDEBUG=${WINEDEBUG:--all,err+all,err-wineboot}
else
  export WINEDEBUG=${WINEDEBUG:--all}
fi
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}
export WINEARCH=win64
template=$QUORVEL_WINEPREFIX.template
source "$(dirname "$0")/xvfb.sh"

# Windows falls back to other faces for letters the launcher's faces lack
# (Thai and Arabic; every other letter of its language files is in them, see
# tests/resources/language_faces_test.py); Wine falls back only where a font
# link says so. These links mirror Windows' default fallback with the
# system's own files (Loma for Tahoma's Thai, Liberation Sans for Arial,
# DejaVu Sans for Arabic), which are there from the first start, before the
# launcher has put its own fonts into the prefix. Wine finds a linked face by
# file and family name, so bold links name the bold files and the family; of
# two equal faces of one family it keeps one, so the launcher's own Loma
# files (once installed) and the system's are both named.
# The marker's number goes up when the links or the cut of the launcher's
# fonts change, so older prefixes (the run command keeps its own) get the new
# links and lose the earlier cut's files.
fontlink_marker=.quorvel-fontlink-4
write_fontlinks() {
  local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  WINEPREFIX=$1 wine reg add "$key" /v "思源黑体 CN Regular" /t REG_MULTI_SZ /f \
    /d 'LomaN.ttf,Loma\0Loma.ttf,Loma\0LiberationSans-Regular.ttf,Liberation Sans\0DejaVuSans.ttf,DejaVu Sans' \
    >/dev/null 2>&1 </dev/null || true
  WINEPREFIX=$1 wine reg add "$key" /v "思源黑体 CN Bold" /t REG_MULTI_SZ /f \
    /d 'LomaB.ttf,Loma\0Loma-Bold.ttf,Loma\0LiberationSans-Bold.ttf,Liberation Sans\0DejaVuSans-Bold.ttf,DejaVu Sans' \
    >/dev/null 2>&1 </dev/null || true
  # A launcher writes its fonts only where they are missing: the fonts of an
  # earlier cut go, so the next start puts this cut in their place.
  rm -f "$1"/drive_c/windows/Fonts/{LomaN,LomaB,SourceHanSansCNRegular,SourceHanSansCNBold}.ttf
  touch "$1/$fontlink_marker"
}

make_template() {
  rm -rf "$template"
  mkdir -p "$template"
  WINEPREFIX=$template wineboot -i >/dev/null 2>&1 </dev/null || true
  write_fontlinks "$template"
  # The registry is on disk once the server has ended.
  WINEPREFIX=$template wineserver -w
  touch "$template/.quorvel-ready"
}

# A copy of the template at $1. Its programs and fonts are hard links (nothing
# writes them); the files Wine writes (registry, ini files) are its own.
copy_template() {
  rm -rf "$1"
  cp -al "$template" "$1"
  (cd "$template" && find . -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.sys' \
     -o -iname '*.drv' -o -iname '*.nls' -o -iname '*.fon' -o -iname '*.ttf' -o -iname '*.acm' \
     -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.tlb' -o -iname '*.ax' -o -iname '*16' \) \
     -print0) | while IFS= read -r -d '' file; do
    cp --remove-destination -p "$template/$file" "$1/$file"
  done
}

# Made under one lock: the template, then (for a run in the shared copy) the
# shared copy. A prefix made before the current font links gets them (the
# run command keeps its prefix).
ready() { [ -f "$1/.quorvel-ready" ] && [ -f "$1/$fontlink_marker" ]; }
if [ -n "${QUORVEL_OWN_PREFIX:-}" ]; then needed=$template; else needed=$QUORVEL_WINEPREFIX; fi
if ! ready "$needed"; then
  mkdir -p "$(dirname "$QUORVEL_WINEPREFIX")"
  (
    flock 9
    ready "$template" || make_template 9>&-
    if [ "$needed" = "$QUORVEL_WINEPREFIX" ]; then
      if [ ! -f "$QUORVEL_WINEPREFIX/.quorvel-ready" ]; then
        copy_template "$QUORVEL_WINEPREFIX.new"
        rm -rf "$QUORVEL_WINEPREFIX"
        mv "$QUORVEL_WINEPREFIX.new" "$QUORVEL_WINEPREFIX"
      fi
      # No wait for the server here: programs may be running in the prefix,
      # and every later process reads the keys from the same server.
      ready "$QUORVEL_WINEPREFIX" || write_fontlinks "$QUORVEL_WINEPREFIX" 9>&-
    fi
  ) 9>"$QUORVEL_WINEPREFIX.lock"
fi

# What the run makes goes however it ends, set before any of it is made:
# the output file, and a test's own prefix, server and display.
out=
cleanup() {
  if [ -n "${QUORVEL_OWN_PREFIX:-}" ]; then
    if [ -d "$WINEPREFIX" ]; then
      wineserver -k >/dev/null 2>&1 || true
      wineserver -w >/dev/null 2>&1 || true
    fi
    xvfb_end
    rm -rf "$WINEPREFIX"
  fi
  [ -z "$out" ] || rm -f "$out"
}
if [ -n "${QUORVEL_OWN_PREFIX:-}" ]; then
  export WINEPREFIX=$QUORVEL_WINEPREFIX.own/$QUORVEL_OWN_PREFIX
else
  export WINEPREFIX=$QUORVEL_WINEPREFIX
fi
trap cleanup EXIT
if [ -n "${QUORVEL_OWN_PREFIX:-}" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  copy_template "$WINEPREFIX"
  # A display of its own: the first free number from 400.
  xvfb_own 400 || exit 1
else
  [ -n "${DISPLAY:-}" ] || xvfb_shared "${QUORVEL_XVFB_DISPLAY:-:77}" || exit 1
  # Persistent wineserver: later runs in this prefix attach to it.
  wineserver -p 60 >/dev/null 2>&1 </dev/null || true
fi

# A test's own prefix can be given the screen's logical DPI it is to run at
# (QUORVEL_LOGPIXELS); Wine reads it when the program starts.
if [ -n "${QUORVEL_LOGPIXELS:-}" ] && [ -n "${QUORVEL_OWN_PREFIX:-}" ]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d "$QUORVEL_LOGPIXELS" /f >/dev/null 2>&1 </dev/null || exit 1
fi

# Wine gives the desktop's explorer 10 s to come up for the first program of a
# server that needs a window, then makes the desktop without it: no program
# of that server has a display driver then ("The explorer process failed to
# start"). A busy machine makes explorer slower than that, so a test's own
# server gets its desktop first (testing/wine), waited for under the tests'
# bound of 120 s. The program that brings it up stays until the server ends.
if [ -n "${QUORVEL_OWN_PREFIX:-}" ] && [ -f "${QUORVEL_WINE_DESKTOP:-}" ]; then
  exec {desktop}< <(exec wine "$QUORVEL_WINE_DESKTOP" 2>/dev/null </dev/null)
  read -r -t 120 _ <&"$desktop" || echo "wine-run.sh: the desktop did not come up" >&2
  exec {desktop}<&-
fi

# Wine's helper processes (services, explorer) outlive the program and would
# keep CTest's output pipe open; give them a file instead and follow it while
# the program runs, so a test CTest kills for hanging still shows how far it got.
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
set +e
wine "$@" >"$out" 2>&1 </dev/null &
pid=$!
tail -n +1 -s 0.2 --pid=$pid -f "$out" &
follower=$!
wait $pid
rc=$?
wait $follower
set -e
# A program that ends before it prints a line (a crash at its start, Wine
# failing to start it) would otherwise leave CTest nothing to show.
if [ "$rc" != 0 ] && [ ! -s "$out" ]; then
  echo "wine-run.sh: $1 ended with status $rc before it printed anything" >&2
  if [ -n "${QUORVEL_OWN_PREFIX:-}" ] && ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "wine-run.sh: its X server (display $DISPLAY) had ended" >&2
  fi
fi
exit $rc
