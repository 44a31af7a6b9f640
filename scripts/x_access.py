#!/usr/bin/env python3
"""Who an X server on this machine lets in, asked over its local socket in
the X protocol itself (no Xlib, which would fall back to other ways in).

    x_access.py accepts :N FILE      exit 0 when the server of :N lets in a
                                     client holding the cookie of display N
                                     in the XAUTHORITY file FILE (none when
                                     FILE is missing or unreadable), 1 when
                                     it refuses it.
    x_access.py only-cookie :N FILE  exit 0 when it lets in FILE's cookie and
                                     no one else: access control on, no host
                                     or user admitted without a cookie, a
                                     client without one refused. Else 1, and
                                     why on stderr.
"""
import socket
import struct
import sys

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


def connect(number, name, data):
    """A connection set up with the cookie `name`/`data`; None when refused."""
    pad = lambda b: b + b'\0' * (-len(b) % 4)
    s = socket.socket(socket.AF_UNIX)
    s.settimeout(30)
    s.connect('/tmp/.X11-unix/X' + number)
    s.sendall(struct.pack('<cxHHHHxx', b'l', 11, 0, len(name), len(data)) + pad(name) +
              pad(data))
    head = read_exactly(s, 8)
    # Refused or asked for more: the rest holds the reason.
    read_exactly(s, 4 * struct.unpack('<H', head[6:8])[0])
    if head[0] != 1:
        s.close()
        return None
    return s


def main():
    mode, display, path = sys.argv[1:4]
    number = display.lstrip(':').split('.')[0]
    name, data = cookie(path, number)
    client = connect(number, name, data)
    if mode == 'accepts':
        return 0 if client else 1
    if not client:
        print('%s refuses its own cookie' % display, file=sys.stderr)
        return 1
    client.sendall(struct.pack('<BxH', LIST_HOSTS, 1))
    reply = read_exactly(client, 32)
    enabled, hosts = reply[1], struct.unpack('<H', reply[8:10])[0]
    if not enabled:
        print('%s lets in every client (access control off)' % display, file=sys.stderr)
        return 1
    if hosts:
        print('%s lets in %d host(s) or user(s) without a cookie' % (display, hosts),
              file=sys.stderr)
        return 1
    if connect(number, b'', b''):
        print('%s lets in a client without a cookie' % display, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
