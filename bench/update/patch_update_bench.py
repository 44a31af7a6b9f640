#!/usr/bin/env python3
"""Patch update benchmark: the larger sample release (make_sample_release.py
--scale N) updated from game 1 to game 2 by its patches, the launcher and the
peer taking turns round by round:
  - the launcher's apply step (ApplyUpdateState: patches, digests, moves,
    the map) in its own patch_update_bench.exe process under Wine, after an
    untimed staging process; timed inside the process (the state's Enter to
    its hand-over) and as the whole process (Wine's start included), with the
    CPU of the process and of the prefix's wineserver;
  - Debian's bspatch, natively, applying the same patches (bsdiff's own
    format, made from the same file pairs) one process per file; alone, and
    followed by md5sum of its outputs (the check the launcher makes).
Prints each round, then median, min and max of the paired ratios (each
round's launcher time over the same round's bspatch time).

With --earlier BUILD2 (a build tree of an earlier version, holding this
source of the bench program: older ones lack its stage and apply modes),
that build's apply step takes its turn in every round too.

Usage: patch_update_bench.py [--build build] [--scale 16] [--runs 7] [--work DIR]
                             [--earlier BUILD2]
The release and the raw patches are kept in DIR (default BUILD/bench_patch_update)
and reused for the same scale. The prefix is BUILD/wineprefix-bench.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from process_figures import children_cpu, rotated, server_cpu, spread  # noqa: E402


def make_release(work, scale):
    release = os.path.join(work, "release")
    stamp = os.path.join(work, "scale")
    if os.path.exists(stamp) and open(stamp).read() == str(scale):
        return release
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    subprocess.run([sys.executable, os.path.join(ROOT, "testing", "release",
                                                 "make_sample_release.py"),
                    "--scale", str(scale), release], check=True, stdout=subprocess.DEVNULL)
    with open(stamp, "w") as f:
        f.write(str(scale))
    return release


def raw_patches(release, work):
    """(old, patch) per patched file, bsdiff's own format, made once."""
    with open(os.path.join(release, "release-2", "patchs", "3_1_0", "patch_list.txt")) as f:
        listed = [name for name in json.load(f) if name != "version"]
    pairs = []
    for name in listed:
        old = os.path.join(release, "installed", "game-1", name)
        new = os.path.join(release, "release-2", name)
        patch = os.path.join(work, "raw", name + ".bsdiff")
        if not os.path.exists(patch):
            os.makedirs(os.path.dirname(patch), exist_ok=True)
            subprocess.run(["bsdiff", old, new, patch], check=True)
        pairs.append((old, new, patch))
    return pairs


def bspatch_run(pairs, digest):
    """Wall ms of bspatch over every pair (then md5sum of the outputs when
    `digest`), and the CPU seconds of those processes."""
    with tempfile.TemporaryDirectory() as out:
        outputs = [os.path.join(out, str(i)) for i in range(len(pairs))]
        cpu = children_cpu()
        start = time.perf_counter()
        for (old, _new, patch), target in zip(pairs, outputs):
            subprocess.run(["bspatch", old, target, patch], check=True)
        if digest:
            sums = subprocess.run(["md5sum"] + outputs, check=True, capture_output=True,
                                  text=True).stdout.split()[0::2]
        elapsed = (time.perf_counter() - start) * 1000
        cpu = children_cpu() - cpu
        for (_old, new, _patch), target in zip(pairs, outputs):
            with open(target, "rb") as a, open(new, "rb") as b:
                if a.read() != b.read():
                    raise SystemExit("bspatch output differs")
    return elapsed, cpu


def ours_run(exe, release, work, env, server):
    """Stages untimed, then runs the apply step in a process of its own:
    (in-process ms, whole-process ms, CPU seconds of the process and the
    wineserver)."""
    win = lambda path: "Z:" + path.replace("/", "\\")
    wine = ["wine", exe]
    staged = subprocess.run(wine + ["stage", win(release), win(work)], env=env,
                            capture_output=True, text=True)
    if staged.returncode != 0:
        # Builds older than the stage and apply modes: build this source of
        # the bench in that tree.
        raise SystemExit("%s could not stage (no stage mode?): %s" % (exe, staged.stdout))
    cpu = children_cpu() + server_cpu(server)
    start = time.perf_counter()
    done = subprocess.run(wine + ["apply", win(release), win(work)], env=env,
                          capture_output=True, text=True)
    whole = (time.perf_counter() - start) * 1000
    cpu = children_cpu() + server_cpu(server) - cpu
    lines = [l for l in done.stdout.splitlines() if l.startswith("apply_ms")]
    if done.returncode != 0 or not lines:
        raise SystemExit("launcher apply failed: " + done.stdout + done.stderr)
    return float(lines[0].split()[1]), whole, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--scale", type=int, default=16)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--work")
    parser.add_argument("--earlier")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = os.path.abspath(args.work or os.path.join(build, "bench_patch_update"))
    release = make_release(work, args.scale)
    pairs = raw_patches(release, work)
    exe = os.path.join(build, "bench", "update", "patch_update_bench.exe")
    prefix = os.path.join(build, "wineprefix-bench")
    env = dict(os.environ, QUORVEL_WINEPREFIX=prefix, WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", WINEARCH="win64")
    server = subprocess.run([os.path.join(ROOT, "scripts", "bench-wineserver.sh")], env=env,
                            capture_output=True, text=True).stdout.strip()
    patched = sum(os.path.getsize(new) for _old, new, _p in pairs)
    print("scale %d: %d patched files, %.1f MiB of new bytes; wineserver %s" %
          (args.scale, len(pairs), patched / 1048576.0, server or "not found"))

    # One round of each first, not counted: files into the cache, Wine warm.
    ours_run(exe, release, os.path.join(work, "launcher"), env, server)
    bspatch_run(pairs, False)
    earlier = args.earlier and os.path.join(os.path.abspath(args.earlier), "bench", "update",
                                            "patch_update_bench.exe")
    if earlier:
        ours_run(earlier, release, os.path.join(work, "launcher"), env, server)
    earlier_rows = []
    rows = []
    print("round  in-process  whole  cpu(+server) | bspatch  cpu | bspatch+md5sum")
    turns = ["ours", "bspatch"] + (["earlier"] if earlier else [])
    for n in range(args.runs):
        # Turns rotate, so no one always finds the cache as another left it.
        turn = rotated(turns, n)
        got = {}
        for who in turn:
            if who == "bspatch":
                got[who] = bspatch_run(pairs, False)
            else:
                got[who] = ours_run(exe if who == "ours" else earlier, release,
                                    os.path.join(work, "launcher"), env, server)
        ours, peer = got["ours"], got["bspatch"]
        checked = bspatch_run(pairs, True)
        rows.append((ours, peer, checked))
        if earlier:
            before = got["earlier"]
            earlier_rows.append((before, peer, checked))
            print("%5d  earlier build: in-process %.1f ms, whole %.0f ms, cpu %.0f ms" %
                  (n + 1, before[0], before[1], before[2] * 1000))
        print("%5d  %8.1f ms  %5.0f ms  %5.0f ms | %5.1f ms  %3.0f ms | %5.1f ms" %
              (n + 1, ours[0], ours[1], ours[2] * 1000, peer[0], peer[1] * 1000, checked[0]))
    for name, table in (("launcher", rows), ("earlier build", earlier_rows)):
        if not table:
            continue
        print("%s apply step, in-process / bspatch:        " % name +
              spread([o[0] / p[0] for o, p, _c in table]))
        print("%s apply step, in-process / bspatch+md5sum: " % name +
              spread([o[0] / c[0] for o, _p, c in table]))
        print("%s whole process (Wine) / bspatch:           " % name +
              spread([o[1] / p[0] for o, p, _c in table]))
        print("%s CPU with wineserver / bspatch CPU:        " % name +
              spread([o[2] / max(p[1], 1e-6) for o, p, _c in table]))
    if earlier_rows:
        print("this build / earlier build, in-process:           " +
              spread([o[0] / b[0] for (o, _p, _c), (b, _q, _r) in zip(rows, earlier_rows)]))
        print("this build / earlier build, whole process:        " +
              spread([o[1] / b[1] for (o, _p, _c), (b, _q, _r) in zip(rows, earlier_rows)]))
        print("earlier build medians: in-process %.1f ms, whole %.1f ms" %
              (statistics.median(b[0] for b, _p, _c in earlier_rows),
               statistics.median(b[1] for b, _p, _c in earlier_rows)))
    print("medians: in-process %.1f ms, whole %.1f ms; bspatch %.1f ms; bspatch+md5sum %.1f ms" %
          (statistics.median(o[0] for o, _p, _c in rows),
           statistics.median(o[1] for o, _p, _c in rows),
           statistics.median(p[0] for _o, p, _c in rows),
           statistics.median(c[0] for _o, _p, c in rows)))


if __name__ == "__main__":
    main()
