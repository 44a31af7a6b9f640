#!/usr/bin/env bash
# X displays for the scripts that start one (wine-run.sh, the run commands,
# the benches); sourced by them. Every Xvfb started here admits only clients
# that hold its cookie: an MIT-MAGIC-COOKIE-1 of its own, written into an
# XAUTHORITY file in a folder only this user can enter, so that no other
# local user can read its screen or drive the windows on it. The file goes
# with its display.
#
#   xvfb_own FIRST     a display of the caller's own on the first free number
#                      from FIRST (exports DISPLAY and XAUTHORITY, sets
#                      xvfb_pid); xvfb_end ends it and removes its cookie.
#   xvfb_shared :N     the display that later runs share, :N or the first
#                      number after it that is this user's own or free:
#                      started when it is not running, and left running for
#                      them (exports DISPLAY and XAUTHORITY; its server's pid
#                      beside the cookie file, with ".pid").
# Run as a command, `xvfb.sh shared :N` prints the shared display and its
# XAUTHORITY file on one line, for the benches' Python drivers.

# The tests' one bound for a wait (tests/test_support/pump_until.h).
xvfb_wait_bound_s=120
# Debian's interpreter for scripts/x_access.py where there is one: a version
# manager's shim takes seconds to start on a loaded machine.
xvfb_python=python3
[ ! -x /usr/bin/python3 ] || xvfb_python=/usr/bin/python3

# Writes a new cookie for display $1 into the file $2, then starts Xvfb on it
# with that file; $3 = detach makes it a session of its own that outlives the
# caller. Returns once the server accepts clients (xvfb_pid set), or fails
# when it ended first (the number was taken).
xvfb_launch() {
  local display=$1 auth=$2 detach=${3:-} ready=$2.ready line=
  rm -f "$auth" "$ready" "$auth.pid"
  (umask 077 && : >"$auth") || return 1
  xauth -q -f "$auth" add "$display" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" ||
    return 1
  mkfifo -m 600 "$ready" || return 1
  # Xvfb writes the display's number on fd 3 once it accepts clients; a
  # server that cannot take the number closes the pipe without a word.
  # 9>&-: no lock the caller holds passes to the server.
  local command=(Xvfb "$display" -auth "$auth" -screen 0 1920x1080x24 -nolisten tcp -displayfd 3)
  if [ "$detach" = detach ]; then
    # Its pid beside the cookie, for whoever ends it ($! may be setsid's).
    setsid sh -c 'echo $$ >"$0"; exec "$@"' "$auth.pid" "${command[@]}" \
      3>"$ready" >/dev/null 2>&1 </dev/null 9>&- &
  else
    "${command[@]}" 3>"$ready" >/dev/null 2>&1 </dev/null 9>&- &
  fi
  xvfb_pid=$!
  read -r -t "$xvfb_wait_bound_s" line <"$ready" || true
  rm -f "$ready"
  if [ -z "$line" ]; then
    if [ "$detach" != detach ]; then
      kill "$xvfb_pid" 2>/dev/null || true
      wait "$xvfb_pid" 2>/dev/null || true
    fi
    xvfb_pid=
    return 1
  fi
}

# True while an X server serves :$1. Xvfb leaves no lock file when it is
# given -displayfd, and files can outlive their server (a killed session):
# a lock file whose pid runs, else the kernel's list of listening sockets.
xvfb_in_use() {
  local xlock=/tmp/.X$1-lock
  { [ -f "$xlock" ] && kill -0 "$(tr -d ' ' 2>/dev/null <"$xlock")" 2>/dev/null; } ||
    grep -qE "[ @]/tmp/\.X11-unix/X$1\$" /proc/net/unix
}

xvfb_folder=
xvfb_pid=
xvfb_own() {
  local n
  xvfb_folder=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-x.XXXXXX") || return 1
  for n in $(seq "$1" $(($1 + 599))); do
    xvfb_in_use "$n" && continue
    if xvfb_launch ":$n" "$xvfb_folder/Xauthority"; then
      export DISPLAY=:$n XAUTHORITY=$xvfb_folder/Xauthority
      return 0
    fi
  done
  rm -rf "$xvfb_folder"
  xvfb_folder=
  echo "xvfb: no free X display from :$1" >&2
  return 1
}

xvfb_end() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  # After the server: it reads the file again whenever it resets.
  [ -z "$xvfb_folder" ] || rm -rf "$xvfb_folder"
  xvfb_pid=
  xvfb_folder=
}

# The folder of this user's shared displays' cookies: a fixed name, so that
# every later run finds them, and so one that nobody else may have made.
xvfb_shared_base=/tmp
xvfb_shared_folder() {
  local folder=$xvfb_shared_base/quorvel-x-$(id -u)
  mkdir -m 700 "$folder" 2>/dev/null || true
  if [ -L "$folder" ] || [ ! -d "$folder" ] || [ ! -O "$folder" ] ||
     [ "$(stat -c %a "$folder")" != 700 ]; then
    echo "xvfb: $folder is not a folder of this user's alone; remove it" >&2
    return 1
  fi
  echo "$folder"
}

# True when the X server of :$1 is one this user started as its shared
# display, and it lets in the cookie of file $2 and no one else. Says why
# not on stderr.
xvfb_shared_ours() {
  local n=$1 auth=$2 pid=
  if [ -f "$auth.pid" ]; then pid=$(tr -d ' \n' <"$auth.pid"); fi
  # Its pid file outlives a server that ended, and its pid can come back.
  if [ -z "$pid" ] || [ "$(stat -c %u "/proc/$pid" 2>/dev/null)" != "$(id -u)" ] ||
     [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != Xvfb ]; then
    local owner
    owner=$(stat -c %U "/tmp/.X11-unix/X$n" 2>/dev/null) || owner=unknown
    echo "xvfb: :$n is an X server this user did not start as its shared display" \
      "(its socket's owner: $owner)" >&2
    return 1
  fi
  "$xvfb_python" "$(dirname "${BASH_SOURCE[0]}")/x_access.py" only-cookie ":$n" "$auth"
}

# The shared display: from :N on, the first number where this user's own
# shared server runs and lets in only its cookie, else the first free one,
# where one is started. A number another server serves (another user's, or
# one this user did not start as its shared display) is never used.
xvfb_shared() {
  local first=${1#:} folder
  folder=$(xvfb_shared_folder) || return 1
  local chosen
  chosen=$(
    exec 9>"$folder/lock"
    flock 9
    # The servers this user started before, lowest number first.
    for n in $(cd "$folder" && ls X*.pid 2>/dev/null | sed -n 's/^X\([0-9]\{1,\}\)\.pid$/\1/p' |
               sort -n); do
      [ "$n" -ge "$first" ] && [ "$n" -le $((first + 599)) ] || continue
      if xvfb_in_use "$n" && xvfb_shared_ours "$n" "$folder/X$n" 2>/dev/null; then
        echo "$n"
        exit 0
      fi
    done
    for n in $(seq "$first" $((first + 599))); do
      if xvfb_in_use "$n"; then
        [ "$n" != "$first" ] || xvfb_shared_ours "$n" "$folder/X$n" || true
        continue
      fi
      rm -f "/tmp/.X11-unix/X$n" 2>/dev/null
      if xvfb_launch ":$n" "$folder/X$n" detach; then
        echo "$n"
        exit 0
      fi
    done
    echo "xvfb: no display from :$first is free or this user's own" >&2
    exit 1
  ) || return 1
  [ "$chosen" = "$first" ] || echo "xvfb: the shared display is :$chosen instead of :$first" >&2
  export DISPLAY=:$chosen XAUTHORITY=$folder/X$chosen
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
    shared) xvfb_shared "${2:?shared :N}" && echo "$DISPLAY $XAUTHORITY" ;;
    *) echo "usage: xvfb.sh shared :N (or source it)" >&2; exit 2 ;;
  esac
fi
