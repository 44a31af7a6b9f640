#!/usr/bin/env bash
# The X displays the scripts start (scripts/xvfb.sh) from outside: the run's
# user reaches them with the run's cookie; a client without it is refused,
# and another local user can neither reach the display nor read the cookie.
# A shared display started again finds its server and cookie as they were.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/xvfb.sh"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
work=$(mktemp -d)

# Exit 0 when the X server of display $1 accepts a client holding the
# cookies of file $2 (none when it is not there or not readable), 1 when it
# refuses it: the connection set-up of the X protocol, without Xlib.
x_accepts() {
  python3 - "$1" "$2" <<'PY'
import os, socket, struct, sys
display, path = sys.argv[1], sys.argv[2]
name = data = b""
try:
    raw = open(path, "rb").read()
    fields = []
    while raw:
        fields.append(struct.unpack(">H", raw[:2])[0])  # family
        raw = raw[2:]
        for _ in range(4):  # address, number, name, data
            n = struct.unpack(">H", raw[:2])[0]
            fields.append(raw[2:2 + n])
            raw = raw[2 + n:]
    for i in range(0, len(fields), 5):
        if fields[i + 2] == display.lstrip(":").encode():
            name, data = fields[i + 3], fields[i + 4]
except OSError:
    pass
pad = lambda b: b + b"\0" * (-len(b) % 4)
s = socket.socket(socket.AF_UNIX)
s.connect("/tmp/.X11-unix/X" + display.lstrip(":"))
s.sendall(struct.pack("<cxHHHHxx", b"l", 11, 0, len(name), len(data)) + pad(name) + pad(data))
sys.exit(0 if s.recv(1) == b"\1" else 1)
PY
}
as_nobody() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }
# The checks every display passes: $1 display, $2 its cookie file.
check_display() {
  x_accepts "$1" "$2" || fail "$1 refused its own user with the cookie"
  x_accepts "$1" /dev/null && fail "$1 let in a client without the cookie"
  if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
    as_nobody bash -c "$(declare -f x_accepts); x_accepts '$1' '$2'" 2>/dev/null &&
      fail "$1 let in another local user"
    as_nobody cat "$2" >/dev/null 2>&1 && fail "another local user read the cookie of $1"
  fi
}

# A display of the caller's own; its cookie goes with it.
(
  unset DISPLAY XAUTHORITY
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
  check_display ":$n" "$auth"
  server=$(cat "$auth.pid")
  # A second run reuses the server and its cookie as they are.
  xvfb_shared ":$n" || fail "the second start of :$n failed"
  [ "$(cat "$auth.pid")" = "$server" ] || fail "the second start replaced the server of :$n"
  x_accepts ":$n" "$auth" || fail "the second start left :$n unreachable"
  kill "$server"
else
  fail "no shared display :$n"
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
