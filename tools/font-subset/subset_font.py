#!/usr/bin/python3
"""Cuts the glyphs Gaming's interface texts use out of a system font.

    subset_font.py SOURCE FAMILY NEW_FAMILY OUTPUT TEXT_FILE...

SOURCE is a font file or collection, FAMILY the family to take from it,
OUTPUT the OpenType file written, holding every character of the TEXT_FILEs
(the layout files of all languages) and printable ASCII. The result is
renamed NEW_FAMILY, so that it never stands in for the full family in other
programs, nor in Gaming for texts outside the interface (names the user
types), which fall back to FAMILY itself.

A CJK face is a 20 MB file whose glyphs of a few hundred interface
characters lie all over it; every page a glyph is read from stays mapped in
the program. The cut keeps outlines, hints, metrics and layout tables as they
are, so the texts are drawn exactly as with the full face.
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

# The name records that carry the family: family, full name, typographic
# family and the WWS family.
FAMILY_NAME_IDS = (1, 4, 16, 21)
UNIQUE_ID, POSTSCRIPT_NAME = 3, 6


def face_index(source, family):
    if not source.lower().endswith((".ttc", ".otc")):
        return None
    for index, font in enumerate(TTCollection(source, lazy=True).fonts):
        if font["name"].getDebugName(1) == family:
            return index
    sys.exit(f"subset_font: {source} holds no face of the family {family!r}")


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    source, family, new_family, output = argv[:4]
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for path in argv[4:]:
        with open(path, encoding="utf-8") as f:
            chars |= {c for c in f.read() if c.isprintable()}

    font = TTFont(source, fontNumber=face_index(source, family))
    if font["name"].getDebugName(1) != family:
        sys.exit(f"subset_font: {source} is not of the family {family!r}")
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.hinting = True
    options.legacy_kern = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(sorted(chars)))
    subsetter.subset(font)

    # The PostScript name is the family without blanks, then the style
    # ("NotoSansCJKtc-Bold").
    style = font["name"].getDebugName(POSTSCRIPT_NAME).rpartition("-")[2]
    postscript = new_family.replace(" ", "") + "-" + style
    for record in font["name"].names:
        if record.nameID in FAMILY_NAME_IDS:
            record.string = record.toUnicode().replace(family, new_family)
        elif record.nameID == UNIQUE_ID:
            record.string = postscript + ";" + record.toUnicode()
        elif record.nameID == POSTSCRIPT_NAME:
            record.string = postscript
    if font["name"].getDebugName(1) != new_family:
        sys.exit(f"subset_font: could not rename {family!r} in {source}")
    font.save(output)


if __name__ == "__main__":
    main(sys.argv[1:])
