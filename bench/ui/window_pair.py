#!/usr/bin/env python3
"""window_bench.exe's paint figures, one process per build and round, an
earlier build (when given) taking its turn in each round. Each process
paints FRAMES frames of the main window's size and reports medians:
  on screen  - full (a whole-window paint ending in the layered window's
               update), hover (a mouse move onto the next control and the
               repaint it causes), ulw (the whole surface's update alone);
  off-screen - peer (the same tree painted into a context of its own),
               hpeer (the hover's repaint area painted so).
Prints each round, then median, min and max over the rounds, and the
paired ratios: each round's hover and full over the same process's peer,
and this build over the earlier one in the same round.

Usage: window_pair.py [--build build] [--runs 5] [--frames 100] [--earlier BUILD2]
The prefix is BUILD/wineprefix-bench.
"""
import argparse
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from process_figures import spread  # noqa: E402

ON_SCREEN = ("full", "hover", "ulw")
OFF_SCREEN = ("peer", "hpeer")


def one_run(exe, frames, env):
    done = subprocess.run([os.path.join(ROOT, "scripts", "wine-run.sh"), exe, "paint",
                           str(frames), "1"], env=env, capture_output=True, text=True)
    figures = {}
    summary = False
    for line in done.stdout.splitlines():
        if line.startswith("all runs:"):
            summary = True
        words = line.split()
        if summary and len(words) >= 3 and words[1] == "median":
            figures[words[0]] = float(words[2])
    if done.returncode != 0 or any(k not in figures for k in ON_SCREEN + OFF_SCREEN):
        raise SystemExit("%s failed: %s%s" % (exe, done.stdout, done.stderr))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--frames", type=int, default=100)
    parser.add_argument("--earlier")
    args = parser.parse_args()
    exe_of = lambda build: os.path.join(os.path.abspath(build), "bench", "ui", "window_bench.exe")
    builds = {"this": exe_of(args.build)}
    if args.earlier:
        builds["earlier"] = exe_of(args.earlier)
    env = dict(os.environ, QUORVEL_WINEPREFIX=os.path.join(os.path.abspath(args.build),
                                                           "wineprefix-bench"))
    order = list(builds)
    rows = []
    print("ms, medians of %d frames; on screen: %s; off-screen: %s" %
          (args.frames, ", ".join(ON_SCREEN), ", ".join(OFF_SCREEN)))
    for n in range(args.runs):
        turn = order[n % len(order):] + order[:n % len(order)]
        row = {name: one_run(builds[name], args.frames, env) for name in turn}
        rows.append(row)
        for name in order:
            print("%3d %-7s " % (n + 1, name) + "  ".join(
                "%s %.2f" % (k, row[name][k]) for k in ON_SCREEN + OFF_SCREEN), flush=True)
    for name in order:
        print("%s build, over the rounds:" % name)
        for k in ON_SCREEN:
            print("  %-6s (on screen)  ms: %s" % (k, spread([r[name][k] for r in rows])))
        for k in OFF_SCREEN:
            print("  %-6s (off-screen) ms: %s" % (k, spread([r[name][k] for r in rows])))
        print("  hover on screen / peer off-screen, paired: " +
              spread([r[name]["hover"] / r[name]["peer"] for r in rows]))
        print("  full on screen / peer off-screen, paired:  " +
              spread([r[name]["full"] / r[name]["peer"] for r in rows]))
    if args.earlier:
        for k in ("hover", "full"):
            print("this / earlier, %s on screen, paired: " % k +
                  spread([r["this"][k] / r["earlier"][k] for r in rows]))


if __name__ == "__main__":
    main()
