#!/usr/bin/env python3
"""The folder the sample publisher serves: one release of the sample release
with the launcher built here in place of the release's made-up launcher
bytes (so that the launcher finds itself current), and the publisher's
config pointed at it.

With NEXT, release NEXT is served too, under root/release-NEXT/, as the
pre-download: the directory's "PreDlcAddr" and the region reply name it, so
the launcher's idle probe offers it once the game of VERSION is installed.

Usage: serve_root.py RELEASE_DIR VERSION LAUNCHER_EXE OUT_DIR [NEXT]
Writes OUT_DIR/root (the served tree) and OUT_DIR/publisher.json.
"""
import hashlib
import json
import os
import shutil
import sys


def link_or_copy(source, target):
    """The release's files are never written in place (its maker writes a new
    tree), so the served tree shares them instead of copying megabytes at
    every run; what is written into the served tree goes through unlinked()."""
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


def unlinked(path):
    """`path`, no longer a name of the release's file: a write there makes a
    file of its own instead of writing through the link into the release."""
    if os.path.lexists(path):
        os.remove(path)
    return path


def main():
    release, version, launcher, out = sys.argv[1:5]
    following = sys.argv[5] if len(sys.argv) > 5 else None
    root = os.path.join(out, "root")
    shutil.rmtree(root, ignore_errors=True)
    shutil.copytree(os.path.join(release, "release-%s" % version), root,
                    copy_function=link_or_copy)
    shutil.copyfile(launcher, unlinked(os.path.join(root, "launcher.exe")))
    exe = open(launcher, "rb").read()
    launcher_map = {"version": {"md5": "1_0_0"},
                    "launcher.exe": {"md5": hashlib.md5(exe).hexdigest(), "size": len(exe)}}
    with open(unlinked(os.path.join(root, "launcher_version_map.txt")), "w") as f:
        json.dump(launcher_map, f, indent=1)
    with open(os.path.join(root, "publisher.json")) as f:
        config = json.load(f)
    config["root"] = os.path.abspath(root)
    if following:
        folder = "release-%s" % following
        shutil.copytree(os.path.join(release, folder), os.path.join(root, folder),
                        copy_function=link_or_copy)
        pre = ["{url:dl2}/%s/" % folder]
        config["directory"]["Others"]["PreDlcAddr"] = pre
        config["region"] = {"info": [{"KOREA_pc_addr": pre}]}
    with open(os.path.join(out, "publisher.json"), "w") as f:
        json.dump(config, f, indent=1)


if __name__ == "__main__":
    main()
