#!/usr/bin/env python3
"""Which release of the sample release the run command serves, from what the
run's launcher folder holds: the release served to it last (the record
served.json beside it) and the game installed in it (the version map in its
game folder, wherever its settings put that folder). The game never goes back
to an older release behind the player's back:

  no RELEASE     the release the folder holds (1 for an empty folder)
  RELEASE        that one; one older than the folder holds is refused
  --predownload  also the release after the served one, as the pre-download;
                 when there is none after it, the run says so and serves
                 without

Usage: choose_release.py RUN_DIR RELEASE_DIR [--predownload] [RELEASE]
Prints "RELEASE [NEXT]"; notes for the player go to stderr; exit 2 (with the
reason) when the choice is refused. `choose_release.py --record RUN_DIR
RELEASE` notes the release served to the folder.
"""
import json
import os
import re
import sys


class Refused(Exception):
    pass


def choose(count, requested, predownload, held):
    """(release, next release or None, notes) for a sample release of `count`
    releases; `requested` is the player's number (None when not given),
    `held` the newest release the launcher folder holds (None when empty)."""
    notes = []
    if requested is None:
        release = held or 1
    else:
        if not 1 <= requested <= count:
            raise Refused("RELEASE is 1 to %d: the sample release has %d" % (count, count))
        if held is not None and requested < held:
            raise Refused("the launcher folder holds release %d; serving release %d would take "
                          "its game back to an older version (--fresh starts over with an "
                          "empty launcher folder)" % (held, requested))
        release = requested
    following = None
    if predownload:
        if release < count:
            following = release + 1
        else:
            notes.append("release %d is the newest: there is none after it to pre-download, "
                         "so it is served without a pre-download" % release)
    return release, following, notes


def read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def unix_path(prefix, windows_path):
    """The file behind a Windows path of the prefix (its drive links), or None."""
    m = re.match(r"^([A-Za-z]):[\\/]*(.*)$", windows_path or "")
    if not m:
        return None
    parts = [p for p in re.split(r"[\\/]+", m.group(2)) if p]
    return os.path.join(prefix, "dosdevices", m.group(1).lower() + ":", *parts)


def installed_version(run_dir):
    """The game version installed by the run's launcher, or None."""
    launcher = os.path.join(run_dir, "launcher")
    folders = [os.path.join(launcher, "Quorvel Game")]
    settings = read_json(os.path.join(launcher, "save", "EnvConfig.json"))
    if isinstance(settings, dict) and isinstance(settings.get("gamePath"), str):
        chosen = unix_path(os.path.join(run_dir, "wineprefix"), settings["gamePath"])
        if chosen:
            folders.insert(0, chosen)
    for folder in folders:
        game_map = read_json(os.path.join(folder, "version_map.txt"))
        version = game_map.get("version") if isinstance(game_map, dict) else None
        if isinstance(version, dict):
            version = version.get("md5")
        if isinstance(version, str):
            return version
    return None


def held_release(run_dir, game_versions):
    """The newest release the launcher folder holds: the one served to it last
    or the one its game is at; None for an empty (or missing) folder."""
    if not os.path.isdir(os.path.join(run_dir, "launcher")):
        return None
    held = []
    record = read_json(os.path.join(run_dir, "served.json"))
    if isinstance(record, dict) and isinstance(record.get("release"), int):
        held.append(record["release"])
    version = installed_version(run_dir)
    if version in game_versions:
        held.append(game_versions.index(version) + 1)
    return max(held) if held else None


def main(argv):
    if argv[:1] == ["--record"]:
        run_dir, release = argv[1], int(argv[2])
        with open(os.path.join(run_dir, "served.json"), "w", encoding="utf-8") as f:
            json.dump({"release": release}, f)
        return 0
    predownload = "--predownload" in argv
    rest = [a for a in argv if a != "--predownload"]
    if len(rest) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    run_dir, release_dir = rest[:2]
    summary = read_json(os.path.join(release_dir, "release.json")) or {}
    game_versions = summary.get("game_versions") or []
    requested = None
    if len(rest) == 3:
        if not rest[2].isdigit():
            sys.stderr.write("RELEASE is a number, 1 to %d; not %r\n"
                             % (len(game_versions), rest[2]))
            return 2
        requested = int(rest[2])
    try:
        release, following, notes = choose(len(game_versions), requested, predownload,
                                           held_release(run_dir, game_versions))
    except Refused as refusal:
        sys.stderr.write("%s\n" % refusal)
        return 2
    for note in notes:
        sys.stderr.write("%s\n" % note)
    print(release if following is None else "%d %d" % (release, following))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
