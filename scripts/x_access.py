#!/usr/bin/env python3
"""Who an X server on this machine lets in, asked over its local sockets
(the abstract one and the one in the file system) in the X protocol itself
(no Xlib, which would fall back to other ways in).

    x_access.py accepts :N FILE      exit 0 when the server of :N (at the
                                     socket Xlib would take) lets in a
                                     client holding the cookie of display N
                                     in the XAUTHORITY file FILE (none when
                                     FILE is missing or unreadable), 1 when
                                     it refuses it.
    x_access.py only-cookie :N FILE  exit 0 when it lets in FILE's cookie and
                                     no one else, at either socket: access
                                     control on, no host
                                     or user admitted without a cookie, a
                                     client without one refused. Else 1, and
                                     why on stderr.
"""
import socket
import struct
import sys
import time

LIST_HOSTS = 110


def cookie(path, number):
    """The (name, data) of display `number` in the XAUTHORITY file at
    `path`; empty ones when there is none."""
    try:
        with open(path, 'rb') as f:
            raw = f.read()
    except OSError:
        return b'', b''
    while len(raw) >= 2:
        fields = []
        raw = raw[2:]  # family
        for _ in range(4):  # address, number, name, data
            if len(raw) < 2:
                return b'', b''
            n = struct.unpack('>H', raw[:2])[0]
            fields.append(raw[2:2 + n])
            raw = raw[2 + n:]
        if fields[1] == number.encode():
            return fields[2], fields[3]
    return b'', b''


def read_exactly(s, n):
    data = b''
    while len(data) < n:
        part = s.recv(n - len(data))
        if not part:
            raise EOFError('the server closed the connection')
        data += part
    return data


def connect(address, name, data):
    """A connection to the socket `address` set up with the cookie
    `name`/`data`; None when refused. OSError when nothing listens there."""
    # A server resets when its last client leaves, and drops the
    # connections that come meanwhile: tried again, within the tests' one
    # bound for a wait (tests/test_support/pump_until.h).
    end = time.monotonic() + 120
    while True:
        try:
            return set_up(address, name, data)
        except (ConnectionResetError, BrokenPipeError, EOFError):
            if time.monotonic() > end:
                raise
            time.sleep(0.05)


def set_up(address, name, data):
    pad = lambda b: b + b'\0' * (-len(b) % 4)
    s = socket.socket(socket.AF_UNIX)
    s.settimeout(120)
    try:
        s.connect(address)
        s.sendall(struct.pack('<cxHHHHxx', b'l', 11, 0, len(name), len(data)) + pad(name) +
                  pad(data))
        head = read_exactly(s, 8)
        # Refused or asked for more: the rest holds the reason.
        read_exactly(s, 4 * struct.unpack('<H', head[6:8])[0])
    except BaseException:
        s.close()
        raise
    if head[0] != 1:
        s.close()
        return None
    return s


def addresses(number):
    """The sockets of display `number` that something listens on, in the
    order Xlib tries them: the abstract one, then the one in the file
    system. Read from the kernel's list: a trial connection would count as
    a client, whose leaving resets the server."""
    listening = set()
    with open('/proc/net/unix') as table:
        for line in table:
            fields = line.split()
            if len(fields) >= 8 and fields[3] == '00010000':
                listening.add(fields[7])
    path = '/tmp/.X11-unix/X' + number
    return [address for name, address in (('@' + path, '\0' + path), (path, path))
            if name in listening]


def only_cookie(display, address, name, data):
    """None when the server at `address` lets in the cookie and no one
    else; else why not."""
    client = connect(address, name, data)
    if not client:
        return '%s refuses its own cookie' % display
    client.sendall(struct.pack('<BxH', LIST_HOSTS, 1))
    reply = read_exactly(client, 32)
    enabled, hosts = reply[1], struct.unpack('<H', reply[8:10])[0]
    if not enabled:
        return '%s lets in every client (access control off)' % display
    if hosts:
        return '%s lets in %d host(s) or user(s) without a cookie' % (display, hosts)
    if connect(address, b'', b''):
        return '%s lets in a client without a cookie' % display
    return None


def main():
    mode, display, path = sys.argv[1:4]
    number = display.lstrip(':').split('.')[0]
    name, data = cookie(path, number)
    found = addresses(number)
    if not found:
        print('%s: nothing listens' % display, file=sys.stderr)
        return 1
    if mode == 'accepts':
        return 0 if connect(found[0], name, data) else 1
    # A client may reach either socket: both answer to the same rule.
    for address in found:
        why = only_cookie(display, address, name, data)
        if why:
            print(why, file=sys.stderr)
            return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
