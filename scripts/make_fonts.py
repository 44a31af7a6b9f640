#!/usr/bin/python3
"""Makes the launcher's four font files and their licence texts.

The Loma faces are Debian's (fonts-tlwg-loma-ttf) as they are. The two
"思源黑体 CN" faces are the Simplified Chinese faces of Noto Sans CJK (the same
design, fonts-noto-cjk), cut down to the characters the launcher draws and
renamed so that their own name tables carry the launcher's face names.

The cut keeps ASCII, Latin-1 and the face's other Latin letters (Vietnamese
among them), its Cyrillic, general and CJK punctuation, full-width forms,
every GB 2312 hanzi, the common hanzi of Big5 (Traditional Chinese), the
2,350 Hangul syllables of KS X 1001 and the compatibility jamo: a face of
about 21,000 glyphs instead of 65,000, which keeps the executable a few
megabytes large. The face's curly quotes are full-width; the cut maps them
to the face's proportional ones, so Latin and Cyrillic text keeps its own
punctuation. The face's ellipsis is the centred CJK one, a full em wide;
the cut's is three of the face's own full stops on the baseline, as Latin
text writes it.

The face's Latin comes from Source Sans and holds only the Latin letters of
the Chinese and Japanese character sets: Polish ą, ę, ł, ś, ż, Turkish ğ,
ı, ş and the rest of Latin Extended-A are not in it at all, under any code.
The cut takes the Latin and Cyrillic letters it lacks from Noto Sans of the
same weight (fonts-noto-core), a humanist sans of nearly the same
proportions, scaled to the face's x-height (capitals to its cap height).
Thai and Arabic are not in the face; the UI framework draws them in faces
of their own.

Usage: make_fonts.py OUTPUT_FOLDER
"""
import os
import shutil
import sys
import unicodedata

from fontTools import subset
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTCollection, TTFont

LOMA = "/usr/share/fonts/truetype/tlwg"
NOTO = "/usr/share/fonts/opentype/noto"
NOTO_FACE = "Noto Sans CJK SC"
NOTO_LATIN = "/usr/share/fonts/truetype/noto"

CJK_FACES = [
    # (source collection, Latin face, output file, face name, style, bold)
    ("NotoSansCJK-Regular.ttc", "NotoSans-Regular.ttf", "SourceHanSansCNRegular.ttf",
     "思源黑体 CN Regular", "Regular", False),
    ("NotoSansCJK-Bold.ttc", "NotoSans-Bold.ttf", "SourceHanSansCNBold.ttf",
     "思源黑体 CN Bold", "Bold", True),
]

LICENCES = [
    ("/usr/share/doc/fonts-tlwg-loma-ttf/copyright", "LICENSE-Loma.txt"),
    ("/usr/share/doc/fonts-noto-cjk/copyright", "LICENSE-SourceHanSansCN.txt"),
    ("/usr/share/doc/fonts-noto-core/copyright", "LICENSE-NotoSans.txt"),
]


def double_byte_range(encoding, lead, trail):
    chars = set()
    for a in range(lead[0], lead[1] + 1):
        for b in range(trail[0], trail[1] + 1):
            try:
                chars.add(ord(bytes([a, b]).decode(encoding)))
            except UnicodeDecodeError:
                pass
    return chars


# Latin Extended-A and -B, combining accents, Cyrillic, Latin Extended
# Additional (Vietnamese): proportional in this face, and filled from the
# Latin face where it lacks them.
LATIN_RANGES = [(0x100, 0x24F), (0x300, 0x36F), (0x400, 0x4FF), (0x1E00, 0x1EFF)]


def wanted_characters():
    chars = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))
    for start, end in LATIN_RANGES + [
            (0x2000, 0x206F), (0x3000, 0x303F), (0xFF00, 0xFFEF), (0x3130, 0x318F),
            (0x2190, 0x21FF), (0x25A0, 0x25FF)]:
        chars |= set(range(start, end + 1))
    chars |= double_byte_range("gb2312", (0xB0, 0xF7), (0xA1, 0xFE))  # GB 2312 hanzi
    chars |= double_byte_range("big5", (0xA4, 0xC6), (0x40, 0xFE))  # Big5 common hanzi
    chars |= double_byte_range("euc-kr", (0xB0, 0xC8), (0xA1, 0xFE))  # KS X 1001 Hangul
    return chars


# The revision of this cut (the source face's is 2.004).
CUT_REVISION = 2.2

# Quotes a Latin or Cyrillic text uses, drawn full-width by the face's
# default glyphs.
PROPORTIONAL_QUOTES = [0x2018, 0x2019, 0x201C, 0x201D]


def proportional_quotes(font):
    """Points the quotes' cmap entries at the face's proportional forms."""
    alternates = {}
    gsub = font["GSUB"].table
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "pwid":
            continue
        for index in record.Feature.LookupListIndex:
            for table in gsub.LookupList.Lookup[index].SubTable:
                alternates.update(getattr(table, "mapping", {}))
    for table in font["cmap"].tables:
        if not table.isUnicode():
            continue
        for code in PROPORTIONAL_QUOTES:
            glyph = table.cmap.get(code)
            if glyph in alternates:
                table.cmap[code] = alternates[glyph]


# The weights of the lowercase letters and the space in the Latin average
# width of a face (the TrueType OS/2 table's first definition).
LATIN_WEIGHTS = dict(zip(" abcdefghijklmnopqrstuvwxyz",
                         [166, 64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56, 56, 17,
                          4, 49, 56, 71, 31, 10, 18, 3, 18, 2]))


def latin_average_width(font):
    """Sets the face's average width to that of its Latin letters.

    The face's own figure is that of its ideographs, almost an em. Wine sizes
    the faces linked to it for missing letters to that width, which would
    stretch their Thai, Arabic and Latin letters to nearly twice their width.
    """
    cmap = font.getBestCmap()
    advances = font["hmtx"].metrics
    total = sum(advances[cmap[ord(c)]][0] * w for c, w in LATIN_WEIGHTS.items())
    font["OS/2"].xAvgCharWidth = round(total / 1000)


class CffGlyphs:
    """Adds outlines to the cut's CID-keyed CFF face: glyphs under CIDs the
    cut left free, in the font dictionary of the face's proportional Latin,
    with their metrics and their cmap entries."""

    def __init__(self, font):
        self.font = font
        cff = font["CFF "].cff
        self.top = cff.topDictIndex[0]
        self.global_subrs = cff.GlobalSubrs
        order = font.getGlyphOrder()
        self.fd = self.top.FDSelect[font.getGlyphID(font.getBestCmap()[ord("a")])]
        used = {int(name[3:]) for name in order if name.startswith("cid")}
        self.free = (cid for cid in range(self.top.CIDCount - 1, 0, -1) if cid not in used)

    def add(self, draw, glyph_set, advance, codes):
        """Adds the outline `draw` paints on a pen (components looked up in
        `glyph_set`) as the glyph of `codes`."""
        name = "cid%05d" % next(self.free)
        private = self.top.FDArray[self.fd].Private
        pen = T2CharStringPen(advance - private.nominalWidthX, glyph_set)
        draw(pen)
        strings = self.top.CharStrings
        strings.charStringsIndex.append(pen.getCharString(private, self.global_subrs))
        strings.charStrings[name] = len(strings.charStringsIndex) - 1
        self.top.FDSelect.append(self.fd)
        self.top.charset.append(name)
        self.font.setGlyphOrder(self.font.getGlyphOrder() + [name])
        bounds = BoundsPen(glyph_set)
        draw(bounds)
        x_min, _, _, y_max = bounds.bounds or (0, 0, 0, 0)
        self.font["hmtx"].metrics[name] = (advance, round(x_min))
        self.font["vmtx"].metrics[name] = (1000, round(self.font["VORG"].defaultVertOriginY - y_max))
        for table in self.font["cmap"].tables:
            if table.isUnicode():
                for code in codes:
                    if code <= 0xFFFF or table.format in (12, 13):
                        table.cmap[code] = name
        return name


def ink_top(font, char):
    glyphs = font.getGlyphSet()
    pen = BoundsPen(glyphs)
    glyphs[font.getBestCmap()[ord(char)]].draw(pen)
    return pen.bounds[3]


def add_latin_letters(font, latin, chars):
    """Adds the Latin and Cyrillic letters and marks the face lacks from the
    Latin face, scaled to the face's x-height, capitals to its cap height."""
    have = font.getBestCmap()
    latin_cmap = latin.getBestCmap()
    latin_glyphs = latin.getGlyphSet()
    small = ink_top(font, "x") / ink_top(latin, "x")
    capital = ink_top(font, "H") / ink_top(latin, "H")
    glyphs = CffGlyphs(font)
    for start, end in LATIN_RANGES:
        for code in range(start, end + 1):
            if code not in chars or code in have or code not in latin_cmap:
                continue
            name = latin_cmap[code]
            scale = capital if unicodedata.category(chr(code)) == "Lu" else small

            def draw(pen, name=name, scale=scale):
                latin_glyphs[name].draw(TransformPen(pen, (scale, 0, 0, scale, 0, 0)))
            glyphs.add(draw, latin_glyphs, round(latin["hmtx"][name][0] * scale), [code])


def credit_latin(font, latin):
    """Adds the Latin face's copyright to the face's own."""
    notice = latin["name"].getDebugName(0)
    for record in font["name"].names:
        if record.nameID == 0:
            record.string = "%s %s" % (record.toUnicode(), notice)


def latin_ellipsis(font):
    """Points the ellipsis at three of the face's own full stops on the
    baseline, each at its own advance: the face's ellipsis is the centred
    CJK one, a full em wide."""
    glyph_set = font.getGlyphSet()
    stop = font.getBestCmap()[ord(".")]
    step = font["hmtx"][stop][0]

    def draw(pen):
        for i in range(3):
            glyph_set[stop].draw(TransformPen(pen, (1, 0, 0, 1, i * step, 0)))
    CffGlyphs(font).add(draw, glyph_set, 3 * step, [0x2026])


def pick_face(path):
    collection = TTCollection(path)
    for font in collection.fonts:
        if font["name"].getDebugName(1) == NOTO_FACE:
            return font
    raise SystemExit("no face %r in %s" % (NOTO_FACE, path))


def rename(font, face, style, bold):
    name = font["name"]
    postscript = "SourceHanSansCN-" + style
    name.names = [n for n in name.names if n.nameID not in (1, 2, 3, 4, 6, 16, 17, 21, 22)]
    for platform, encoding, language in [(3, 1, 0x409), (3, 1, 0x804)]:
        for name_id, text in [(1, face), (2, "Bold" if bold else "Regular"),
                              (3, postscript), (4, face), (6, postscript)]:
            name.setName(text, name_id, platform, encoding, language)
    os2 = font["OS/2"]
    os2.usWeightClass = 700 if bold else 400
    os2.fsSelection = (os2.fsSelection & ~0x61) | (0x20 if bold else 0x40)
    font["head"].macStyle = 1 if bold else 0
    # Of two faces with one name Wine keeps the higher revision: a face of an
    # earlier cut left in a machine's font folder must not hide this one.
    font["head"].fontRevision = CUT_REVISION
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        # CFF names are ASCII; GDI reads the name table.
        top.FamilyName = "Source Han Sans CN " + style
        top.FullName = "Source Han Sans CN " + style


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    shutil.copyfile(os.path.join(LOMA, "Loma.ttf"), os.path.join(out, "LomaN.ttf"))
    shutil.copyfile(os.path.join(LOMA, "Loma-Bold.ttf"), os.path.join(out, "LomaB.ttf"))
    for source, target in LICENCES:
        shutil.copyfile(source, os.path.join(out, target))

    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.layout_features = ["*"]
    options.notdef_outline = True
    options.hinting = True
    chars = wanted_characters()
    for source, latin, target, face, style, bold in CJK_FACES:
        font = pick_face(os.path.join(NOTO, source))
        proportional_quotes(font)
        latin_average_width(font)
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=chars)
        subsetter.subset(font)
        latin_face = TTFont(os.path.join(NOTO_LATIN, latin))
        add_latin_letters(font, latin_face, chars)
        credit_latin(font, latin_face)
        latin_ellipsis(font)
        rename(font, face, style, bold)
        font.save(os.path.join(out, target))


if __name__ == "__main__":
    main()
