#!/usr/bin/env python3
"""Checks which release the run command serves: never one older than the
launcher folder holds, the folder's release when none is named, and a
pre-download only where a later release exists."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "testing", "release"))
import choose_release  # noqa: E402
from choose_release import Refused, choose  # noqa: E402

VERSIONS = ["3_1_0", "3_2_0", "3_3_0"]


class ChooseTest(unittest.TestCase):
    def test_choices(self):
        # (requested, --predownload, release the folder holds) -> (served, pre-download)
        cases = [
            (None, False, None, (1, None)),   # an empty folder starts at the first
            (None, False, 2, (2, None)),      # no number: what the folder holds
            (None, True, 2, (2, 3)),          # the README's order after `2`
            (None, True, 1, (1, 2)),
            (3, False, 2, (3, None)),         # forward is the player's to ask
            (2, True, 2, (2, 3)),
            (1, False, None, (1, None)),
        ]
        for requested, predownload, held, expected in cases:
            with self.subTest(requested=requested, predownload=predownload, held=held):
                release, following, notes = choose(3, requested, predownload, held)
                self.assertEqual((release, following), expected)
                self.assertEqual(notes, [])

    def test_nothing_after_the_newest_is_said_and_served_without(self):
        for requested, held in ((None, 3), (3, None), (3, 2)):
            with self.subTest(requested=requested, held=held):
                release, following, notes = choose(3, requested, True, held)
                self.assertEqual((release, following), (3, None))
                self.assertEqual(len(notes), 1)
                self.assertIn("none after it", notes[0])

    def test_refused(self):
        for requested, held in ((1, 2), (2, 3), (0, None), (4, None)):
            with self.subTest(requested=requested, held=held):
                with self.assertRaises(Refused):
                    choose(3, requested, False, held)


class HeldTest(unittest.TestCase):
    """What the launcher folder holds, read as the run command finds it."""

    def setUp(self):
        self.run_dir = tempfile.mkdtemp(prefix="choose-release-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.run_dir])
        self.launcher = os.path.join(self.run_dir, "launcher")

    def write(self, rel, value):
        path = os.path.join(self.run_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            json.dump(value, f)

    def install(self, folder, version):
        self.write(os.path.join(folder, "version_map.txt"),
                   {"version": {"md5": version}, "TOLM.exe": {"md5": "0" * 32, "size": 1}})

    def held(self):
        return choose_release.held_release(self.run_dir, VERSIONS)

    def test_empty_or_started_over(self):
        self.assertIsNone(self.held())
        # --fresh removes the launcher folder: the old record means nothing.
        self.write("served.json", {"release": 2})
        self.assertIsNone(self.held())
        os.makedirs(self.launcher)
        self.assertEqual(self.held(), 2)

    def test_installed_game_without_a_record(self):
        # A folder from before the record: its game tells.
        self.install("launcher/Quorvel Game", "3_2_0")
        self.assertEqual(self.held(), 2)
        self.write("served.json", {"release": 1})
        self.assertEqual(self.held(), 2)

    def test_game_in_a_folder_the_player_chose(self):
        elsewhere = os.path.join(self.run_dir, "games", "Quorvel")
        self.install(elsewhere, "3_3_0")
        os.makedirs(os.path.join(self.run_dir, "wineprefix", "dosdevices"))
        os.symlink("/", os.path.join(self.run_dir, "wineprefix", "dosdevices", "z:"))
        self.write("launcher/save/EnvConfig.json",
                   {"gamePath": "Z:" + elsewhere.replace("/", "\\") + "\\"})
        self.write("served.json", {"release": 2})
        self.assertEqual(self.held(), 3)

    def test_command_line(self):
        self.install("launcher/Quorvel Game", "3_2_0")
        release_dir = os.path.join(self.run_dir, "release")
        self.write("release/release.json", {"game_versions": VERSIONS})
        tool = os.path.join(HERE, "..", "..", "testing", "release", "choose_release.py")

        def run(*args):
            return subprocess.run([sys.executable, tool, self.run_dir, release_dir] + list(args),
                                  capture_output=True, text=True, timeout=60)
        done = run("--predownload")
        self.assertEqual((done.returncode, done.stdout.split()), (0, ["2", "3"]))
        done = run("1")
        self.assertEqual((done.returncode, done.stdout), (2, ""))
        self.assertIn("older", done.stderr)
        done = run("x")
        self.assertEqual(done.returncode, 2)
        subprocess.run([sys.executable, tool, "--record", self.run_dir, "3"], check=True,
                       timeout=60)
        done = run("--predownload")
        self.assertEqual((done.returncode, done.stdout.split()), (0, ["3"]))
        self.assertIn("none after it", done.stderr)


if __name__ == "__main__":
    unittest.main()
