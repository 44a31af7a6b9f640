#!/usr/bin/env python3
"""Window repaint figures of this build against an earlier build, paired:
window_bench.exe of each takes its turn round by round (the order swaps
every round) in the bench prefix, and each figure's ratio is taken within
the round. Prints each round, then per figure (full and hover on screen,
peer and hpeer off-screen, ulw on screen) the median of both builds and the
median, min and max of the ratios this / earlier. Beside them, the CPU per
run of the prefix's wineserver and of the X server.

Usage: window_pair_bench.py --earlier EXE [--build build] [--rounds 7] [--frames 100]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from process_figures import server_cpu, shared_display, spread  # noqa: E402

FIGURES = [("full", "on screen"), ("hover", "on screen"), ("peer", "off-screen"),
           ("hpeer", "off-screen"), ("ulw", "on screen")]
LINE = re.compile(r"^\s+(full|hover|peer|hpeer|ulw)\s+(?:on screen|off-screen)?\s*"
                  r"median\s+([0-9.]+) ms")


def x_server_pid(env):
    """The pid of the X server of `env`'s display: the shared one's beside its
    cookie, another one's in its lock file ("" when unknown)."""
    if os.environ.get("DISPLAY"):
        path = "/tmp/.X%s-lock" % env["DISPLAY"].lstrip(":").split(".")[0]
    else:
        path = env["XAUTHORITY"] + ".pid"
    try:
        with open(path) as f:
            return f.read().strip()
    except OSError:
        return ""


def run(exe, frames, env, servers):
    """The medians of one run (all its frames) and the servers' CPU ms."""
    before = [server_cpu(p) for p in servers]
    out = subprocess.run([os.path.join(ROOT, "scripts", "wine-run.sh"), exe, "paint",
                          str(frames), "1"], env=env, check=True, capture_output=True,
                         text=True).stdout
    cpu = [(server_cpu(p) - b) * 1000 for p, b in zip(servers, before)]
    section = out.split("all runs:", 1)[-1]
    medians = {}
    for line in section.splitlines():
        m = LINE.match(line)
        if m:
            medians[m.group(1)] = float(m.group(2))
    missing = [name for name, _ in FIGURES if name not in medians]
    if missing:
        sys.exit("no %s in the output of %s:\n%s" % (", ".join(missing), exe, out))
    return medians, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--earlier", required=True, help="an earlier build's window_bench.exe")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--frames", type=int, default=100)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    this = os.path.join(build, "bench", "ui", "window_bench.exe")
    earlier = os.path.abspath(args.earlier)
    env = shared_display(dict(os.environ,
                              QUORVEL_WINEPREFIX=os.path.join(build, "wineprefix-bench")))
    wineserver = subprocess.run([os.path.join(ROOT, "scripts", "bench-wineserver.sh")], env=env,
                                capture_output=True, text=True).stdout.strip()
    servers = [wineserver, x_server_pid(env)]
    print("window_pair_bench: %d rounds of %d frames; this %s, earlier %s" %
          (args.rounds, args.frames, this, earlier))
    if not all(servers):
        print("wineserver %r, X server %r: a missing one's CPU shows as 0" % tuple(servers))

    results = {"this": [], "earlier": []}
    cpu = {"this": [], "earlier": []}
    for r in range(args.rounds):
        order = [("earlier", earlier), ("this", this)]
        if r % 2:
            order.reverse()
        for name, exe in order:
            medians, used = run(exe, args.frames, env, servers)
            results[name].append(medians)
            cpu[name].append(used)
        print("round %d: " % (r + 1) + "  ".join(
            "%s %.2f/%.2f" % (f, results["this"][-1][f], results["earlier"][-1][f])
            for f, _ in FIGURES) + "  (this/earlier ms)")

    print("medians of the runs' medians (ms) and paired ratios this / earlier:")
    for figure, where in FIGURES:
        mine = [m[figure] for m in results["this"]]
        theirs = [m[figure] for m in results["earlier"]]
        ratios = [a / b for a, b in zip(mine, theirs)]
        print("  %-6s %-10s this %7.3f  earlier %7.3f  ratio %s" %
              (figure, where, statistics.median(mine), statistics.median(theirs),
               spread(ratios)))
    for i, server in enumerate(["wineserver", "X server"]):
        print("  %s CPU per run (ms): this %.0f, earlier %.0f" %
              (server, statistics.median(c[i] for c in cpu["this"]),
               statistics.median(c[i] for c in cpu["earlier"])))


if __name__ == "__main__":
    main()
