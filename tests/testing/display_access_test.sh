#!/usr/bin/env bash
# The X displays the scripts start (scripts/xvfb.sh) from outside: the run's
# user reaches them with the run's cookie; a client without it is refused,
# and another local user can neither reach the display nor read the cookie.
# A shared display started again finds its server and cookie as they were,
# and is never a number another server holds. A test's run of
# scripts/wine-run.sh, killed before its program starts, leaves neither its
# display nor its cookie nor its prefix behind.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts=$(cd "$here/../../scripts" && pwd)
source "$scripts/xvfb.sh"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# The servers it started (the shared ones outlive their start), the client
# that holds one open, and its folder go however it ends.
work=
servers=()
end_servers() {
  local pid
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; done
  servers=()
}
# And any shared one it did not expect to start.
at_end() {
  local pid_file pid
  end_servers
  [ -n "$work" ] || return
  for pid_file in "$work"/quorvel-x-*/X*.pid; do
    pid=$(cat "$pid_file" 2>/dev/null)
    # Only while that pid is still a server of this test's.
    grep -qa -- "$work/" "/proc/$pid/cmdline" 2>/dev/null && kill "$pid"
  done
  rm -rf "$work"
}
trap at_end EXIT
work=$(mktemp -d)

# Exit 0 when the X server of display $1 accepts a client holding the
# cookies of file $2 (none when it is not there or not readable), 1 when it
# refuses it.
x_accepts() { "$xvfb_python" "$scripts/x_access.py" accepts "$1" "$2"; }
nobody=(setpriv --reuid=nobody --regid="$(id -g nobody 2>/dev/null)" --clear-groups)
as_nobody() { "${nobody[@]}" "$@"; }
# The checks every display passes: $1 display, $2 its cookie file.
check_display() {
  x_accepts "$1" "$2" || fail "$1 refused its own user with the cookie"
  x_accepts "$1" /dev/null && fail "$1 let in a client without the cookie"
  if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
    as_nobody "$xvfb_python" "$scripts/x_access.py" accepts "$1" "$2" 2>/dev/null &&
      fail "$1 let in another local user"
    as_nobody cat "$2" >/dev/null 2>&1 && fail "another local user read the cookie of $1"
  fi
}

# A display of the caller's own; its cookie goes with it.
(
  unset DISPLAY XAUTHORITY
  trap xvfb_end EXIT
  xvfb_own 700 || { echo "FAIL: no display of its own"; exit 1; }
  check_display "$DISPLAY" "$XAUTHORITY"
  folder=$(dirname "$XAUTHORITY")
  [ "$(stat -c %a "$folder")" = 700 ] || fail "its cookie's folder has mode $(stat -c %a "$folder")"
  xvfb_end
  [ ! -e "$folder" ] || fail "its cookie's folder $folder is left"
  exit "$failed"
) || failed=1

# A shared display, in a cookie folder of the test's own.
xvfb_shared_base=$work
n=700
while xvfb_in_use "$n"; do n=$((n + 1)); done
if xvfb_shared ":$n"; then
  auth=$XAUTHORITY
  [ "$DISPLAY" = ":$n" ] || fail "the shared display is $DISPLAY instead of the free :$n"
  check_display ":$n" "$auth"
  server=$(cat "$auth.pid")
  servers+=("$server")
  # A second run reuses the server and its cookie as they are.
  xvfb_shared ":$n" || fail "the second start of :$n failed"
  [ "$(cat "$auth.pid")" = "$server" ] || fail "the second start replaced the server of :$n"
  x_accepts ":$n" "$auth" || fail "the second start left :$n unreachable"
  end_servers
else
  fail "no shared display :$n"
fi

# A number another server serves is never the shared display, whoever that
# server lets in: the run takes a free number of its own, and says why.
#   other-user  another local user's server, open to everyone
#   with-copy   another local user's, letting in only a copy of the cookie,
#               whose pid is the one a server of this user's left in its file
#   by-hand     this user's, started without the shared display's cookie
#   widened     this user's shared one, told to let another user in as well
free_from() { local m=$1; while xvfb_in_use "$m"; do m=$((m + 1)); done; echo "$m"; }
# Lets the user nobody into display $1 without a cookie (xhost
# +si:localuser:nobody), with the cookie of file $2; a client that stays
# connected (pid in $holder), since the server forgets it when the last
# client leaves.
let_nobody_in() {
  local said=
  exec {line}< <(exec "$xvfb_python" - "$scripts" "$1" "$2" <<'PY'
import struct, sys, time
sys.path.insert(0, sys.argv[1])
from x_access import addresses, connect, cookie, read_exactly
number = sys.argv[2].lstrip(":")
client = connect(addresses(number)[0], *cookie(sys.argv[3], number))
address = b"localuser\0nobody"
body = struct.pack("<BxH", 5, len(address)) + address + b"\0" * (-len(address) % 4)
# ChangeHosts (insert), then a round trip so that it has been done.
client.sendall(struct.pack("<BBH", 109, 0, 1 + len(body) // 4) + body)
client.sendall(struct.pack("<BxH", 43, 1))
if read_exactly(client, 32)[0] == 1:
    print("in", flush=True)
    time.sleep(3600)
PY
)
  holder=$!
  read -r -t "$xvfb_wait_bound_s" said <&"$line"
  exec {line}<&-
  [ "$said" = in ]
}
for intruder in other-user with-copy by-hand widened; do
  m=$(free_from $((n + 1)))
  case "$intruder" in
    other-user | with-copy)
      if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1; then
        echo "not root: no other user's server"
        continue
      fi
      access=(-ac)
      if [ "$intruder" = with-copy ]; then
        cookie=$work/quorvel-x-$(id -u)/X$m
        (umask 077 && : >"$cookie")
        xauth -q -f "$cookie" add ":$m" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
        mkdir -p "$work/copy"
        cp "$cookie" "$work/copy/X$m"
        chmod 711 "$work"
        chmod 755 "$work/copy"
        chmod 644 "$work/copy/X$m"
        access=(-auth "$work/copy/X$m")
      fi
      "${nobody[@]}" Xvfb ":$m" "${access[@]}" -nolisten tcp >/dev/null 2>&1 </dev/null &
      servers+=($!)
      [ "$intruder" != with-copy ] || echo "$!" >"$cookie.pid" ;;
    by-hand)
      Xvfb ":$m" -ac -nolisten tcp >/dev/null 2>&1 </dev/null &
      servers+=($!) ;;
    widened)
      xvfb_shared ":$m" || { fail "$intruder: no shared display :$m"; continue; }
      servers+=("$(cat "$XAUTHORITY.pid")")
      let_nobody_in ":$m" "$XAUTHORITY" || fail "$intruder: nobody was not let into :$m"
      servers+=("$holder") ;;
  esac
  for _ in $(seq $((xvfb_wait_bound_s * 10))); do xvfb_in_use "$m" && break; sleep 0.1; done
  if ! xvfb_in_use "$m"; then
    fail "$intruder: its server on :$m did not come up"
    end_servers
    continue
  fi
  if xvfb_shared ":$m" 2>"$work/said"; then
    servers+=("$(cat "$XAUTHORITY.pid")")
    if [ "$DISPLAY" = ":$m" ]; then
      fail "$intruder: the shared display is :$m, which another server serves"
    else
      x_accepts "$DISPLAY" "$XAUTHORITY" || fail "$intruder: $DISPLAY refused its own user"
    fi
    grep -q ":$m " "$work/said" ||
      fail "$intruder: not said why :$m is not used: $(cat "$work/said")"
  else
    fail "$intruder: no shared display beside :$m: $(cat "$work/said")"
  fi
  end_servers
done

# scripts/wine-run.sh killed while it waits for Wine's desktop, its own
# display up: a stand-in `wine` holds it there (and notes its pid, to be
# ended here), without Wine.
mkdir -p "$work/run/bin" "$work/run/tmp" "$work/run/prefix.template"
printf '#!/bin/sh\necho $$ >>"%s"\nexec sleep 600\n' "$work/run/wines" >"$work/run/bin/wine"
printf '#!/bin/sh\n' >"$work/run/bin/wineserver"
chmod +x "$work/run/bin/wine" "$work/run/bin/wineserver"
touch "$work/run/prefix.template/.quorvel-ready" "$work/run/desktop.exe"
# The markers of a whole template (scripts/wine-run.sh).
touch "$work/run/prefix.template/$(sed -n 's/^fontlink_marker=//p' "$scripts/wine-run.sh")"
(
  unset DISPLAY XAUTHORITY
  export PATH=$work/run/bin:$PATH TMPDIR=$work/run/tmp QUORVEL_WINEPREFIX=$work/run/prefix \
    QUORVEL_OWN_PREFIX=killed QUORVEL_WINE_DESKTOP=$work/run/desktop.exe
  exec bash "$scripts/wine-run.sh" program.exe
) >/dev/null 2>&1 &
run=$!
for _ in $(seq $((xvfb_wait_bound_s * 10))); do
  [ -s "$work/run/wines" ] || ! kill -0 "$run" 2>/dev/null && break
  sleep 0.1
done
if [ -s "$work/run/wines" ]; then
  kill -TERM "$run"
  wait "$run"
  left=$(pgrep -f -- "-auth $work/run/tmp/")
  [ -z "$left" ] || { fail "wine-run.sh left its X server: $left"; kill $left; }
  [ -z "$(ls -A "$work/run/tmp")" ] ||
    fail "wine-run.sh left $(ls -A "$work/run/tmp") in its temp folder"
  [ ! -e "$work/run/prefix.own/killed" ] || fail "wine-run.sh left its prefix"
  kill $(cat "$work/run/wines") 2>/dev/null
else
  fail "wine-run.sh did not wait for the desktop"
fi

# A cookie folder that is not the user's alone is refused.
chmod 755 "$work/quorvel-x-$(id -u)"
if (xvfb_shared ":$n" 2>/dev/null); then
  fail "a folder open to others was used for cookies"
  kill "$(cat "$work/quorvel-x-$(id -u)/X$n.pid")"
fi

rm -rf "$work"
[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
