#!/usr/bin/python3
"""Writes the small OpenType fonts of the family tests into a directory.

  testa-regular.otf    family Testa, weight 400, width 5; GSUB smcp and onum; lining figures;
                       a copyright that reserves the name Testa
  testa-italic.otf     weight 400, italic angle -12, the italic bit
  testa-bold.otf       weight 700
  testa-semicond.otf   weight 600, width 3 (condensed)
  testa-oblique.otf    weight 400, italic angle -10, the oblique bit
  other-regular.otf    family Other
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen

ORDER = [".notdef", "space", "zero", "one", "zero.osf", "one.osf", "A", "H", "a", "a.sc",
         "f", "i", "f_i", "x"]
CMAP = {32: "space", 48: "zero", 49: "one", 65: "A", 72: "H", 97: "a", 102: "f", 105: "i",
        120: "x"}
TOPS = {"zero": 700, "one": 700, "zero.osf": 500, "one.osf": 500, "A": 700, "H": 700,
        "a": 500, "a.sc": 560, "f": 720, "i": 700, "f_i": 720, "x": 500}

FEATURES = """
languagesystem DFLT dflt;
languagesystem latn dflt;
feature liga { sub f i by f_i; } liga;
feature smcp { sub a by a.sc; } smcp;
feature onum { sub zero by zero.osf; sub one by one.osf; } onum;
"""


def font(path, family, style, ps_name, weight=400, width=5, italic=0, selection=0, fea=None,
         copyright=None):
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(ORDER)
    fb.setupCharacterMap(CMAP)
    strings = {}
    for name in ORDER:
        pen = T2CharStringPen(500, None)
        if name in TOPS:
            pen.moveTo((50, 0))
            pen.lineTo((50, TOPS[name]))
            pen.lineTo((450, TOPS[name]))
            pen.lineTo((450, 0))
            pen.closePath()
        strings[name] = pen.getCharString()
    fb.setupCFF(ps_name, {"FullName": family + " " + style}, strings, {})
    fb.setupHorizontalMetrics({n: (500, 50) for n in ORDER})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    names = {"familyName": family, "styleName": style, "psName": ps_name,
             "fullName": family + " " + style}
    if copyright:
        names["copyright"] = copyright
    fb.setupNameTable(names)
    fb.setupOS2(version=4, sxHeight=500, sCapHeight=700, usWeightClass=weight,
                usWidthClass=width, fsSelection=selection)
    fb.setupPost(italicAngle=italic)
    fb.updateHead(macStyle=(1 if selection & 0x20 else 0) | (2 if selection & 0x01 else 0))
    fb.addOpenTypeFeatures(fea or FEATURES)
    fb.save(path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    plain = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nfeature liga { sub f i by f_i; } liga;\n"
    font(os.path.join(out, "testa-regular.otf"), "Testa", "Regular", "Testa-Regular",
         copyright="Copyright 2026 The Testa Authors, with Reserved Font Name Testa.")
    font(os.path.join(out, "testa-italic.otf"), "Testa", "Italic", "Testa-Italic", italic=-12,
         selection=0x01, fea=plain)
    font(os.path.join(out, "testa-bold.otf"), "Testa", "Bold", "Testa-Bold", weight=700,
         selection=0x20)
    font(os.path.join(out, "testa-semicond.otf"), "Testa", "SemiBold Condensed",
         "Testa-SemiBoldCondensed", weight=600, width=3, fea=plain)
    font(os.path.join(out, "testa-oblique.otf"), "Testa", "Oblique", "Testa-Oblique",
         italic=-10, selection=0x200, fea=plain)
    font(os.path.join(out, "other-regular.otf"), "Other", "Regular", "Other-Regular", fea=plain)


if __name__ == "__main__":
    main()
