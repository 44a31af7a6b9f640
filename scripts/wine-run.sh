#!/usr/bin/env bash
# Runs a Windows executable under Wine for CTest. One Wine prefix per build
# tree (made on first use), Wine's debug output off, and an Xvfb display when
# none is set. The wineserver is kept alive between runs, which makes a warm
# start cost tens of milliseconds instead of seconds.
set -euo pipefail

: "${QUORVEL_WINEPREFIX:?set by the build to the wine prefix of the build tree}"
export WINEPREFIX=$QUORVEL_WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}
export WINEARCH=win64

if [ -z "${DISPLAY:-}" ]; then
  display=${QUORVEL_XVFB_DISPLAY:-:77}
  export DISPLAY=$display
  lock=/tmp/quorvel-xvfb${display#:}.lock
  (
    flock 9
    # A socket can outlive its server (a killed session): trust the server's
    # own lock file and its pid instead.
    xlock=/tmp/.X${display#:}-lock
    if ! { [ -f "$xlock" ] && kill -0 "$(tr -d ' ' < "$xlock")" 2>/dev/null; }; then
      rm -f "/tmp/.X11-unix/X${display#:}"
      # 9>&-: the server must not inherit (and so hold) the lock.
      setsid Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 </dev/null 9>&- &
      for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
    fi
  ) 9>"$lock"
fi

if [ ! -f "$WINEPREFIX/.quorvel-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.quorvel-ready" ]; then
      wineboot -i >/dev/null 2>&1 </dev/null 9>&- || true
      wineserver -w 9>&-
      touch "$WINEPREFIX/.quorvel-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi

# Windows falls back to other faces for letters the launcher's faces lack
# (Thai, Arabic, some Polish and Turkish letters); Wine falls back only where
# a font link says so. These links mirror Windows' default fallback with the
# system's own files (Loma for Tahoma's Thai, Liberation Sans for Arial,
# DejaVu Sans for Arabic), which are there from the first start, before the
# launcher has put its own fonts into the prefix. Wine finds a linked face by
# file and family name, so bold links name the bold files and the family; of
# two equal faces of one family it keeps one, so the launcher's own Loma
# files (once installed) and the system's are both named.
# The marker's number goes up when the links change, so older prefixes get
# the new ones.
if [ ! -f "$WINEPREFIX/.quorvel-fontlink-3" ]; then
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.quorvel-fontlink-3" ]; then
      key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
      wine reg add "$key" /v "思源黑体 CN Regular" /t REG_MULTI_SZ /f \
        /d 'LomaN.ttf,Loma\0Loma.ttf,Loma\0LiberationSans-Regular.ttf,Liberation Sans\0DejaVuSans.ttf,DejaVu Sans' \
        >/dev/null 2>&1 </dev/null 9>&- || true
      wine reg add "$key" /v "思源黑体 CN Bold" /t REG_MULTI_SZ /f \
        /d 'LomaB.ttf,Loma\0Loma-Bold.ttf,Loma\0LiberationSans-Bold.ttf,Liberation Sans\0DejaVuSans-Bold.ttf,DejaVu Sans' \
        >/dev/null 2>&1 </dev/null 9>&- || true
      # A launcher writes its fonts only where they are missing: the fonts of
      # an earlier cut go, so the next start puts this cut in their place.
      rm -f "$WINEPREFIX"/drive_c/windows/Fonts/{LomaN,LomaB,SourceHanSansCNRegular,SourceHanSansCNBold}.ttf
      # No wait for the server here: tests may be running in the prefix, and
      # every later process reads the keys from the same server.
      touch "$WINEPREFIX/.quorvel-fontlink-3"
    fi
  ) 9>"$WINEPREFIX.lock"
fi

# Persistent wineserver: later runs in this prefix attach to it.
wineserver -p 60 >/dev/null 2>&1 </dev/null || true

# Wine's helper processes (services, explorer) outlive the program and would
# keep CTest's output pipe open; give them a file instead and follow it while
# the program runs, so a test CTest kills for hanging still shows how far it got.
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -f "$out"' EXIT
set +e
wine "$@" >"$out" 2>&1 </dev/null &
pid=$!
tail -n +1 -s 0.2 --pid=$pid -f "$out" &
follower=$!
wait $pid
rc=$?
wait $follower
set -e
exit $rc
