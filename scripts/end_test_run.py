#!/usr/bin/env python3
"""Ends what a test run left running.

    end_test_run.py MARK

The test command hands CTest QUORVEL_TEST_RUN=MARK, a mark of that run
alone; every test inherits it, and so does every Wine program, service and
server they start, in whatever prefix (Wine passes its environment on). A
test that CTest's guard kills never gets to its own clean-up: its prefix's
server, services and display would stay, wherever it made the prefix. A
run inside a run (a test of this script) marks its processes MARK/...: they
are the outer run's too.

Each prefix named by a process of the run has its server ended (which ends
every process it serves), then whatever of the run is still there gets
SIGTERM, and SIGKILL when it outlives the wait. Processes without the mark
(another run's, another user's) are never touched. Prints one line per
prefix and per process it ended.
"""

import os
import signal
import subprocess
import sys
import time

MARK_NAME = b"QUORVEL_TEST_RUN"
# The tests' one bound for a wait (tests/test_support/pump_until.h).
WAIT_BOUND_S = 120


def run_processes(mark):
    """{pid: (prefix or None, command line)} of the processes carrying `mark`."""
    wanted = MARK_NAME + b"=" + mark.encode()
    nested = wanted + b"/"
    me = os.getpid()
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == me:
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                environ = f.read().split(b"\0")
            with open(f"/proc/{name}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:  # gone, or not ours to read
            continue
        if not any(e == wanted or e.startswith(nested) for e in environ):
            continue
        prefix = None
        for entry in environ:
            if entry.startswith(b"WINEPREFIX="):
                prefix = entry[len(b"WINEPREFIX="):].decode(errors="surrogateescape")
        found[int(name)] = (prefix, command)
    return found


def end_servers(processes):
    # The sweep's own commands must not carry the mark it looks for.
    env = {k: v for k, v in os.environ.items() if k != MARK_NAME.decode()}
    for prefix in sorted({p for p, _ in processes.values() if p}):
        # A prefix the run removed has no server left to ask: its processes
        # are ended one by one below.
        if not os.path.isdir(prefix):
            continue
        env["WINEPREFIX"] = prefix
        try:
            killed = subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, timeout=WAIT_BOUND_S).returncode
            if killed == 0:
                subprocess.run(["wineserver", "-w"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=WAIT_BOUND_S)
        except subprocess.TimeoutExpired:
            killed = 1
        if killed == 0:
            print(f"end_test_run: ended the Wine server of {prefix}", flush=True)


def signal_all(pids, sig):
    for pid in pids:
        try:
            os.kill(pid, sig)
        except OSError:
            pass


def main():
    if len(sys.argv) != 2 or not sys.argv[1]:
        print("usage: end_test_run.py MARK", file=sys.stderr)
        return 2
    mark = sys.argv[1]
    end_servers(run_processes(mark))
    left = run_processes(mark)
    for pid, (_, command) in sorted(left.items()):
        print(f"end_test_run: ending {pid} {command}", flush=True)
    signal_all(left, signal.SIGTERM)
    deadline = time.monotonic() + WAIT_BOUND_S
    while left and time.monotonic() < deadline:
        time.sleep(0.2)
        left = run_processes(mark)
    signal_all(left, signal.SIGKILL)
    return 0


if __name__ == "__main__":
    sys.exit(main())
