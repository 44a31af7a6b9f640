#!/usr/bin/env python3
"""Keeps a headless Chromium for the stand-in browser runtime.

The engine speaks DevTools over its pipe transport (fds 3 and 4), never a
port: the two ends are FIFOs in a folder only this user can enter (mode
0700), beside the engine's profile. The stand-in, a Windows program under
Wine, opens them as files; no other user can, and nothing listens.

This process is the engine's parent and the reaper of all its descendants
(PR_SET_CHILD_SUBREAPER): whenever it ends (the wrapper's TERM, or the
wrapper's death, which reaches it as TERM through PR_SET_PDEATHSIG), it
kills every process the engine left and removes the folder. The engine
itself dies with this process even when this one is killed outright.

    engine_host.py CHROMIUM WRAPPER_PID

Prints the folder on its first line once the engine answers over its pipe
(an empty line when it ended first, and why on stderr), then lives until
told to end or the engine exits.

The engine never hands an address to the host's programs: its PATH starts
with a folder of its own whose xdg-open and xdg-email only note what they
were given (in the file "handed" of the folder). Schemes are the
launcher's to decide, through the stand-in.

Nor does it leave anything outside the folder: its home, its settings and
cache folders (crash reports, dconf) and its temporary folder lie inside,
and go with it.
"""
import ctypes
import fcntl
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PR_SET_PDEATHSIG = 1
# What the engine runs to hand an address to the desktop.
HOST_HANDLERS = ('xdg-open', 'xdg-email')
PR_SET_CHILD_SUBREAPER = 36

libc = ctypes.CDLL(None, use_errno=True)


def prctl(option, value):
    libc.prctl(option, value, 0, 0, 0)


class Ending(Exception):
    pass


ending = False


def end():
    """Ends the host's life once: a signal that comes while it cleans up
    (the wrapper's TERM after the engine ended by itself) must not cut the
    clean-up short."""
    global ending
    if not ending:
        ending = True
        raise Ending()


def on_signal(signum, frame):
    end()


def children():
    """Our children's pids, from /proc (orphans of the engine are ours)."""
    me = os.getpid()
    found = []
    for name in os.listdir('/proc'):
        if not name.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % name) as stat:
                fields = stat.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == me:
            found.append(int(name))
    return found


def reap_all(bound_s=10.0):
    """Kills our children until none is left; orphans of killed ones come
    to us and go the same way."""
    end = time.monotonic() + bound_s
    while time.monotonic() < end:
        for pid in children():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            time.sleep(0.02)


def first_answer(engine, to_engine, from_engine):
    """Waits until the engine answers over its pipe: None once it has, else
    why not (it ended first). Unbounded: whoever waits for the folder
    bounds the wait and ends this process when it is over. The answer is
    read whole, so the stand-in's first read starts at a message of its own."""
    os.write(to_engine, b'{"id":0,"method":"Browser.getVersion"}\0')
    read = b''
    while b'\0' not in read:
        if engine.poll() is not None:
            return 'it ended with status %d before it answered' % engine.returncode
        ready, _, _ = select.select([from_engine], [], [], 0.1)
        if ready:
            read += os.read(from_engine, 65536)
    return None


def tail(path, lines=5):
    try:
        with open(path, 'rb') as f:
            return b''.join(f.readlines()[-lines:]).decode('utf-8', 'replace')
    except OSError:
        return ''


def handlers_folder(folder):
    """A folder of stand-ins for the host's handlers, which note their call."""
    bin_folder = os.path.join(folder, 'bin')
    os.mkdir(bin_folder, 0o700)
    handed = os.path.join(folder, 'handed')
    for name in HOST_HANDLERS:
        path = os.path.join(bin_folder, name)
        with open(path, 'w') as script:
            script.write('#!/bin/sh\nprintf "%%s %%s\\n" "%s" "$*" >>"%s"\n' % (name, handed))
        os.chmod(path, 0o700)
    return bin_folder


def own_folders(folder, env):
    """Points the engine's home, settings, cache, runtime and temporary
    folders into `folder`. Its temporary folder is `folder` itself: the
    engine's sockets lie there, and a socket's path may not pass 107 bytes."""
    home = os.path.join(folder, 'home')
    places = {'HOME': home,
              'XDG_CONFIG_HOME': os.path.join(home, '.config'),
              'XDG_CACHE_HOME': os.path.join(home, '.cache'),
              'XDG_DATA_HOME': os.path.join(home, '.local', 'share'),
              'XDG_RUNTIME_DIR': os.path.join(folder, 'run'),
              'TMPDIR': folder}
    for name, path in places.items():
        os.makedirs(path, 0o700, exist_ok=True)
        env[name] = path


def main():
    chromium, wrapper = sys.argv[1], int(sys.argv[2])
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGHUP, on_signal)
    # A group of its own: a kill of the wrapper's whole group (a test
    # runner's time-out) reaches it only as the wrapper's death, after
    # which it still cleans up.
    os.setsid()
    prctl(PR_SET_CHILD_SUBREAPER, 1)
    prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    folder = tempfile.mkdtemp(prefix='quorvel-engine.')  # mode 0700
    held = []
    try:
        # The wrapper may have gone before the death signal was armed.
        if os.getppid() != wrapper:
            end()
        profile = os.path.join(folder, 'profile')
        os.mkdir(profile, 0o700)
        to_engine = os.path.join(folder, 'to_engine')
        from_engine = os.path.join(folder, 'from_engine')
        os.mkfifo(to_engine, 0o600)
        os.mkfifo(from_engine, 0o600)
        # Read-write opens do not wait for a peer. Ours are held while the
        # engine lives, so that the stand-in's opens never wait on an
        # empty FIFO (Wine opens files in its server).
        for name in (to_engine, from_engine):
            fd = os.open(name, os.O_RDWR)
            # Above 4, so that the child's dup2 onto 3 and 4 meets neither.
            held.append(fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10))
            os.close(fd)

        def in_child():
            prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
            # The transport's fds: the engine reads 3 and writes 4.
            os.dup2(held[0], 3)
            os.dup2(held[1], 4)
        env = dict(os.environ)
        env['PATH'] = handlers_folder(folder) + os.pathsep + env.get('PATH', '/usr/bin:/bin')
        own_folders(folder, env)
        log = open(os.path.join(folder, 'engine.log'), 'wb')
        engine = subprocess.Popen(
            [chromium, '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
             '--no-first-run', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', '--hide-scrollbars',
             '--disable-crash-reporter', '--disable-breakpad',
             '--remote-debugging-pipe', '--user-data-dir=' + profile, 'about:blank'],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(3, 4), env=env,
            preexec_fn=in_child)
        log.close()
        why = first_answer(engine, held[0], held[1])
        if why:
            sys.stderr.write('engine_host: %s did not come up: %s\n%s' %
                             (chromium, why, tail(os.path.join(folder, 'engine.log'))))
            sys.stderr.flush()
        # Written once: a reader that went already must not leave a buffer
        # to flush (and fail on) at exit.
        try:
            os.write(1, (('' if why else folder) + '\n').encode())
        except OSError:
            end()
        finally:
            sys.stdout.close()
        if why:
            end()
        engine.wait()
        end()
    except Ending:
        pass
    finally:
        global ending
        ending = True
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        # The FIFOs go before our ends close: an open after this finds no
        # file rather than waiting for a peer.
        for name in ('to_engine', 'from_engine'):
            try:
                os.unlink(os.path.join(folder, name))
            except OSError:
                pass
        reap_all()
        for fd in held:
            os.close(fd)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
