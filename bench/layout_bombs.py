#!/usr/bin/python3
"""Writes the two layout-table bombs of a hostile font file into a directory.

  kern_bomb.ttf      8000 glyphs (the 52 letters among them), one GPOS class pair subtable
                     kerning every glyph with every other: 64 million pairs in some 100 KB
  coverage_bomb.ttf  a few glyphs and a GPOS class pair subtable whose coverage lists 16,000
                     ranges over glyphs 0 to 65534: a billion entries in some 100 KB
"""
import os
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.DefaultTable import DefaultTable


def class_pairs_gpos(coverage):
    """Feature kern of DFLT: one class pair subtable, every glyph of class 0 with every glyph
    of class 0 by -50, over the coverage ranges given."""
    words = [1, 0, 10, 30, 44, 1, 0x4446, 0x4C54, 8, 4, 0, 0, 0xFFFF, 1, 0,
             1, 0x6B65, 0x726E, 8, 0, 1, 0, 1, 4, 2, 0, 1, 8,
             2, 26, 4, 0, 18, 22, 1, 1, 0xFFCE, 2, 0, 2, 0, 2, len(coverage)]
    for first, last in coverage:
        words += [first, last, first]
    return struct.pack(">%dH" % len(words), *words)


def font(path, glyph_count, gpos):
    letters = [chr(c) for c in range(0x41, 0x5B)] + [chr(c) for c in range(0x61, 0x7B)]
    order = ([".notdef"] + letters + ["g%05d" % i for i in range(glyph_count)])[:glyph_count]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord(n): n for n in letters if n in order})
    fb.setupGlyf({n: TTGlyphPen(None).glyph() for n in order})
    fb.setupHorizontalMetrics({n: (500, 0) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Bomb", "styleName": "Regular", "psName": "Bomb-Test"})
    fb.setupOS2(version=1)
    fb.setupPost(keepGlyphNames=True)
    table = DefaultTable("GPOS")
    table.data = gpos
    fb.font["GPOS"] = table
    fb.save(path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    font(os.path.join(out, "kern_bomb.ttf"), 8000, class_pairs_gpos([(0, 7999)]))
    font(os.path.join(out, "coverage_bomb.ttf"), 60, class_pairs_gpos([(0, 65534)] * 16000))


if __name__ == "__main__":
    main()
