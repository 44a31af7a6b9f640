#!/usr/bin/python3
"""The faces the launcher draws its texts in hold every letter of every
language file. A text goes to the face the UI framework draws it in: one
with Thai in it to Loma, one with Arabic to the launcher's Arabic face, any
other to the launcher's two CJK faces (the skin's only fonts), in both
weights. The punctuation of a Latin or Cyrillic text is the face's Latin
design: narrower than its full-width forms, and the ellipsis on the baseline
as the full stop is. Reads the font files' own tables, not a system's
fallback through font links.

    language_faces_test.py --fonts build/fonts --lang resources/lang \
        --arabic DejaVuSans.ttf DejaVuSans-Bold.ttf
"""
import argparse
import os
import sys
import unicodedata
import unittest

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from skin_archive_test import LANGUAGE_CODES, parse_language  # noqa: E402

ARGS = None
CJK_FILES = ["SourceHanSansCNRegular.ttf", "SourceHanSansCNBold.ttf"]
THAI_FILES = ["LomaN.ttf", "LomaB.ttf"]
ELLIPSIS = "\u2026"


def is_thai(c):
    return 0x0E01 <= ord(c) <= 0x0E7F


def is_arabic(c):
    code = ord(c)
    return (0x0600 <= code <= 0x06FF or 0x0750 <= code <= 0x077F or 0xFB50 <= code <= 0xFDFF
            or 0xFE70 <= code <= 0xFEFC)


def script_of(text):
    """As the UI framework picks a face: by the text's first Thai or Arabic letter."""
    for c in text:
        if is_thai(c):
            return "thai"
        if is_arabic(c):
            return "arabic"
    return "other"


def is_latin_or_cyrillic(text):
    """A text written in Latin or Cyrillic letters (Vietnamese among them),
    without Chinese, Japanese or Korean ones."""
    letters = [c for c in text if unicodedata.category(c).startswith("L")]
    east_asian = any(unicodedata.east_asian_width(c) in ("W", "F") for c in letters)
    return bool(letters) and not east_asian and all(
        unicodedata.name(c, "").startswith(("LATIN", "CYRILLIC")) for c in letters)


def drawn(c):
    """Spaces, controls and format characters have no glyph to hold."""
    return not unicodedata.category(c).startswith(("Z", "C"))


def language_texts(code):
    """The texts as they may be drawn: the table's two escapes are line ends,
    and a text cut to fit ends with the ellipsis the UI framework adds."""
    with open(os.path.join(ARGS.lang, code + ".ini"), "rb") as source:
        entries, _ = parse_language(source.read())
    return [(key, text.replace("\\r", "\r").replace("\\n", "\n") + ELLIPSIS)
            for key, text in entries]


class Face:
    def __init__(self, path):
        self.name = os.path.basename(path)
        self.font = TTFont(path)
        self.cmap = self.font.getBestCmap()

    def advance(self, c):
        return self.font["hmtx"][self.cmap[ord(c)]][0]

    def ink(self, c):
        """(x min, y min, x max, y max) of the character's outline."""
        glyphs = self.font.getGlyphSet()
        pen = BoundsPen(glyphs)
        glyphs[self.cmap[ord(c)]].draw(pen)
        return pen.bounds


class LanguageFacesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.faces = {
            "other": [Face(os.path.join(ARGS.fonts, name)) for name in CJK_FILES],
            "thai": [Face(os.path.join(ARGS.fonts, name)) for name in THAI_FILES],
            "arabic": [Face(path) for path in ARGS.arabic],
        }
        cls.texts = {code: language_texts(code) for code in LANGUAGE_CODES}

    def test_every_language_file_has_its_texts(self):
        for code, texts in self.texts.items():
            self.assertGreater(len(texts), 50, code)

    def test_every_letter_is_in_the_face_that_draws_its_text(self):
        # One fault per language, face and letter, naming the first text with it.
        faults = {}
        for code, texts in self.texts.items():
            for key, text in texts:
                for face in self.faces[script_of(text)]:
                    for c in text:
                        if drawn(c) and ord(c) not in face.cmap:
                            faults.setdefault((code, face.name, c), key)
        report = ["%s: U+%04X %s (%s) not in %s" % (code, ord(c), c, key, face)
                  for (code, face, c), key in sorted(faults.items())]
        self.assertEqual([], report, "\n" + "\n".join(report))

    def test_latin_and_cyrillic_punctuation_has_the_latin_design(self):
        faults = set()
        for face in self.faces["other"]:
            full_width = face.advance("\u3000")
            stop = face.ink(".")
            for code, texts in self.texts.items():
                for key, text in texts:
                    if script_of(text) != "other" or not is_latin_or_cyrillic(text):
                        continue
                    for c in text:
                        if not unicodedata.category(c).startswith(("P", "S")):
                            continue
                        if ord(c) not in face.cmap:
                            continue  # the letter check reports it
                        if face.advance(c) >= full_width:
                            faults.add((code, face.name, c, "as wide as a full-width form"))
                        # The centred CJK dots stand far above the full stop.
                        if c == ELLIPSIS and abs(face.ink(c)[1] - stop[1]) > 0.02 * full_width:
                            faults.add((code, face.name, c, "not on the baseline"))
        report = ["%s: U+%04X %s in %s %s" % (code, ord(c), c, face, why)
                  for code, face, c, why in sorted(faults)]
        self.assertEqual([], report, "\n" + "\n".join(report))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--fonts", required=True, help="the folder of the launcher's four fonts")
    parser.add_argument("--lang", required=True, help="the folder of the language files")
    parser.add_argument("--arabic", nargs="+", required=True,
                        help="the regular and bold files of the face the launcher draws Arabic in")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
