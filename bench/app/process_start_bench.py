#!/usr/bin/env python3
"""Process start benchmark: launcher.exe in a tool mode (make_dependence_version
in an empty folder: it starts, writes a one-line map and ends) against
hello_window.exe (a minimal windowed mingw program), each a whole process
under Wine, taking turns round by round in a prefix of their own. Wall time,
and CPU of the process plus the prefix's wineserver. Prints each round, then
median, min and max of the paired ratios (each round's launcher figure over
the same round's peer figure).

Usage: process_start_bench.py [--build build] [--runs 15] [--earlier launcher.exe]
With --earlier (an earlier build's launcher.exe) it runs in every round too.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from process_figures import children_cpu, rotated, server_cpu, shared_display, spread  # noqa: E402


def timed(command, folder, env, server):
    """Wall ms and CPU ms (process and wineserver) of one run."""
    cpu = children_cpu() + server_cpu(server)
    start = time.perf_counter()
    subprocess.run(command, cwd=folder, env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    wall = (time.perf_counter() - start) * 1000
    return wall, (children_cpu() + server_cpu(server) - cpu) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--earlier")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    prefix = os.path.join(build, "wineprefix-bench")
    env = dict(os.environ, QUORVEL_WINEPREFIX=prefix, WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", WINEARCH="win64")
    # The script starts the shared display when there is none; then the
    # programs run here are given it.
    server = subprocess.run([os.path.join(ROOT, "scripts", "bench-wineserver.sh")], env=env,
                            capture_output=True, text=True).stdout.strip()
    shared_display(env)
    folder = tempfile.mkdtemp(prefix="quorvel-start-")
    try:
        contestants = [("launcher", os.path.join(build, "app", "launcher.exe"))]
        if args.earlier:
            contestants.append(("earlier", os.path.abspath(args.earlier)))
        commands = {}
        for name, exe in contestants:
            shutil.copy(exe, os.path.join(folder, name + ".exe"))
            commands[name] = ["wine", name + ".exe", "make_dependence_version", "1"]
        shutil.copy(os.path.join(build, "bench", "app", "hello_window.exe"), folder)
        commands["hello"] = ["wine", "hello_window.exe"]
        order = list(commands)
        for name in order:  # warm-up, not counted
            timed(commands[name], folder, env, server)
        rows = []
        print("wineserver %s; round: wall ms / cpu ms (with the server) of %s" %
              (server or "not found", ", ".join(order)))
        for n in range(args.runs):
            # Turns rotate, so no one always runs right after the same one.
            turn = rotated(order, n)
            figures = {name: timed(commands[name], folder, env, server) for name in turn}
            rows.append(figures)
            print("%3d  " % (n + 1) + "  ".join("%s %.0f/%.0f" % (name, *figures[name])
                                                for name in order))
        for name in order:
            if name == "hello":
                continue
            print("%-8s / hello, wall: %s" % (name, spread([r[name][0] / r["hello"][0] for r in rows])))
            print("%-8s / hello, cpu:  %s" % (name, spread([r[name][1] / r["hello"][1] for r in rows])))
        if args.earlier:
            print("launcher / earlier, wall: %s" %
                  spread([r["launcher"][0] / r["earlier"][0] for r in rows]))
            print("launcher / earlier, cpu:  %s" %
                  spread([r["launcher"][1] / r["earlier"][1] for r in rows]))
        for name in order:
            print("%-8s medians: wall %.0f ms, cpu %.0f ms" %
                  (name, statistics.median(r[name][0] for r in rows),
                   statistics.median(r[name][1] for r in rows)))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
