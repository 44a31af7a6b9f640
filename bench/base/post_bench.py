#!/usr/bin/env python3
"""Posting from the worker into the UI loop: base_thread_bench.exe's "post"
mode run round by round under Wine, with an earlier build of the same
benchmark taking its turn in each round when given. Each process measures
thread 1 -> 0 (default loop -> UI loop) throughput beside the floor (a
mutex and condition-variable queue) in the same process, the wineserver's
CPU per task (its requests' cost), and the wake messages the UI loop took:
for a stream of tasks, and per burst of 64 posts made while the loop waits.
Prints each round, then median, min and max of the paired ratios (each
round's runtime figure over the same process's floor, and this build over
the earlier one in the same round).

Usage: post_bench.py [--build build] [--runs 7] [--tasks 50000]
                     [--earlier BUILD2]
The prefix is BUILD/wineprefix-bench.
"""
import argparse
import os
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from process_figures import rotated, spread  # noqa: E402


def one_run(exe, tasks, env, server):
    done = subprocess.run([os.path.join(ROOT, "scripts", "wine-run.sh"), exe, "post", str(tasks),
                           server or "0"], env=env, capture_output=True, text=True)
    figures = {}
    for line in done.stdout.splitlines():
        words = line.split()
        if len(words) >= 2 and words[0].endswith(("_per_s", "_per_task", "_wakes")):
            figures[words[0]] = [float(w) for w in words[1:]]
    if done.returncode != 0 or "post_tasks_per_s" not in figures:
        raise SystemExit("%s failed: %s%s" % (exe, done.stdout, done.stderr))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--tasks", type=int, default=50000)
    parser.add_argument("--earlier")
    args = parser.parse_args()
    exe_of = lambda build: os.path.join(os.path.abspath(build), "bench", "base",
                                        "base_thread_bench.exe")
    builds = {"this": exe_of(args.build)}
    if args.earlier:
        builds["earlier"] = exe_of(args.earlier)
    prefix = os.path.join(os.path.abspath(args.build), "wineprefix-bench")
    env = dict(os.environ, QUORVEL_WINEPREFIX=prefix)
    server = subprocess.run([os.path.join(ROOT, "scripts", "bench-wineserver.sh")], env=env,
                            capture_output=True, text=True).stdout.strip()
    print("%d tasks a stream; wineserver %s" % (args.tasks, server or "not found"))
    order = list(builds)
    rows = []
    for n in range(args.runs):
        turn = rotated(order, n)
        row = {name: one_run(builds[name], args.tasks, env, server) for name in turn}
        rows.append(row)
        for name in order:
            f = row[name]
            print("%3d %-7s %10.0f tasks/s, floor %10.0f, server %7.3f us/task, "
                  "wakes %d per %d tasks, %d per %d bursts" % (
                      n + 1, name, f["post_tasks_per_s"][0], f["floor_tasks_per_s"][0],
                      f.get("server_us_per_task", [-1])[0],
                      f["stream_wakes"][0], f["stream_wakes"][1],
                      f["burst_wakes"][0], f["burst_wakes"][1]), flush=True)
    for name in order:
        pick = lambda key, i=0: [r[name][key][i] for r in rows if key in r[name]]
        print("%s build:" % name)
        print("  thread 1 -> 0 tasks/s:            " + spread(pick("post_tasks_per_s"), "%.0f"))
        print("  over the floor, paired:           " +
              spread([r[name]["post_tasks_per_s"][0] / r[name]["floor_tasks_per_s"][0]
                      for r in rows], "%.4f"))
        if pick("server_us_per_task"):
            # The server's clock ticks every 10 ms: a figure below
            # 10000 / tasks reads 0.
            print("  wineserver CPU per task (us):     " +
                  spread(pick("server_us_per_task"), "%.2f"))
        print("  wake messages per 1000 tasks:     " +
              spread([1000.0 * r[name]["stream_wakes"][0] / r[name]["stream_wakes"][1]
                      for r in rows], "%.3f"))
        print("  wake messages per burst of %d:    " % rows[0][name]["burst_wakes"][2] +
              spread([r[name]["burst_wakes"][0] / r[name]["burst_wakes"][1] for r in rows], "%.3f"))
    if args.earlier:
        print("this / earlier tasks/s, paired:     " +
              spread([r["this"]["post_tasks_per_s"][0] / r["earlier"]["post_tasks_per_s"][0]
                      for r in rows], "%.1f"))
    print("medians: " + ", ".join("%s %.0f tasks/s" % (
        name, statistics.median(r[name]["post_tasks_per_s"][0] for r in rows)) for name in order))


if __name__ == "__main__":
    main()
