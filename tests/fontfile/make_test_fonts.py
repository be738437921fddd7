#!/usr/bin/python3
"""Writes the small fonts of the font-file tests into a directory.

  classes.otf   CFF; GPOS kern with glyph pairs, class pairs and an extension lookup, a
                lookup for DFLT only; GSUB liga with an extension lookup; OS/2 x-height,
                italic angle
  mono.otf      the same, fixed pitch
  encoded.otf   CFF with an Encoding of its own
  basic.ttf     TrueType with glyph names, 2048 units per em, a legacy kern table only,
                x-height from glyph x's outline
  both.ttf      TrueType with a GPOS kern feature and a legacy kern table
  unnamed.ttf   TrueType without glyph names and without a PostScript name, fixed pitch
  notdef.ttf    TrueType with no glyph but .notdef
  features.otf  CFF with GSUB features of every substitution type a TFM can show (single in
                both formats, alternate, an extension, ligatures), lookups that only work
                in the right order, features of another script and of a language, lookups a
                TFM cannot express; GPOS kerns of the substitute glyphs
and the layout tables of classes.otf, basic.ttf and features.otf alone (classes.GPOS,
classes.GSUB, basic.kern, features.GSUB), for the tests of their readers.
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables import otTables
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0


def box(pen, x0, y0, x1, y1):
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()


def bump_cubic(pen):
    # The curve's top lies at 225, below its control points at 300.
    pen.moveTo((50, 0))
    pen.curveTo((50, 300), (350, 300), (350, 0))
    pen.closePath()


def bump_quadratic(pen):
    # The curve's top lies at 150, half way to its control point at 300.
    pen.moveTo((-128, 0))
    pen.qCurveTo((150, 300), (428, 0))
    pen.closePath()


def wrap_in_extension(lookup, extension_type):
    wrapped = []
    for subtable in lookup.SubTable:
        ext = otTables.ExtensionPos() if extension_type == 9 else otTables.ExtensionSubst()
        ext.Format = 1
        ext.ExtensionLookupType = lookup.LookupType
        ext.ExtSubTable = subtable
        wrapped.append(ext)
    lookup.LookupType = extension_type
    lookup.SubTable = wrapped


def arrange_classes_lookups(font):
    """One kern lookup of three subtables: glyph pairs, class pairs, glyph pairs again; the
    second kern lookup and the second liga lookup inside extensions."""
    gpos = font["GPOS"].table
    lookups = gpos.LookupList.Lookup
    first, classes, late = lookups[0], lookups[1], lookups[2]
    first.SubTable += classes.SubTable + late.SubTable
    first.SubTableCount = len(first.SubTable)
    wrap_in_extension(lookups[3], 9)
    gsub = font["GSUB"].table
    wrap_in_extension(gsub.LookupList.Lookup[1], 7)


def cff_font(path, order, cmap, widths, shapes, ps_name, fea=None, encoding=None,
             x_height=None, italic=0, arrange=None, fixed=0):
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    strings = {}
    for name in order:
        pen = T2CharStringPen(widths[name], None)
        shapes.get(name, lambda p: None)(pen)
        strings[name] = pen.getCharString()
    fb.setupCFF(ps_name, {"FullName": ps_name}, strings, {})
    if encoding is not None:
        codes = [".notdef"] * 256
        for code, name in encoding.items():
            codes[code] = name
        fb.font["CFF "].cff.topDictIndex[0].Encoding = codes
    bounds = {n: strings[n].calcBounds(None) for n in order}
    fb.setupHorizontalMetrics({n: (widths[n], bounds[n][0] if bounds[n] else 0) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": ps_name, "styleName": "Regular", "psName": ps_name})
    if x_height is None:
        fb.setupOS2(version=1)
    else:
        fb.setupOS2(version=4, sxHeight=x_height)
    fb.setupPost(italicAngle=italic, isFixedPitch=fixed)
    if fea:
        fb.addOpenTypeFeatures(fea)
    if arrange:
        arrange(fb.font)
    fb.save(path)
    return fb.font


def tt_font(path, order, cmap, widths, shapes, names, upem=1000, ps_name=None, kern=None,
            fixed=0, fea=None):
    fb = FontBuilder(upem, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    glyphs = {}
    for name in order:
        pen = TTGlyphPen(None)
        shapes.get(name, lambda p: None)(pen)
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    fb.setupHorizontalMetrics({n: (widths[n], getattr(glyf[n], "xMin", 0)) for n in order})
    fb.setupHorizontalHeader(ascent=upem * 4 // 5, descent=-upem // 5)
    name_strings = {"familyName": "Test", "styleName": "Regular"}
    if ps_name:
        name_strings["psName"] = ps_name
    fb.setupNameTable(name_strings)
    fb.setupOS2(version=1)
    fb.setupPost(keepGlyphNames=names, isFixedPitch=fixed)
    if kern:
        table = newTable("kern")
        table.version = 0
        sub = KernTable_format_0()
        sub.version = 0
        sub.coverage = 1
        sub.kernTable = kern
        table.kernTables = [sub]
        fb.font["kern"] = table
    if fea:
        fb.addOpenTypeFeatures(fea)
    fb.save(path)
    return fb.font


CLASSES_FEA = """
languagesystem DFLT dflt;
languagesystem latn dflt;

lookup pairs {
    pos A V -80;
} pairs;

lookup pairs_classes {
    pos [A T] [V o] -30;
} pairs_classes;

lookup pairs_late {
    pos T x -20;
} pairs_late;

lookup more {
    pos A V -5;
    pos V A 40;
    pos o o 0;
} more;

lookup dflt_only {
    pos o o -99;
} dflt_only;

lookup ligatures {
    sub f i by fi;
    sub f f i by f_f_i;
} ligatures;

lookup more_ligatures {
    sub f l by fl;
    sub f i by fi.alt;
} more_ligatures;

feature kern {
    script DFLT;
    lookup dflt_only;
    script latn;
    lookup pairs;
    lookup more;
} kern;

feature liga {
    script latn;
    lookup ligatures;
    lookup more_ligatures;
} liga;

feature dlig {
    script latn;
    sub T o by T_o;
} dlig;
"""


def classes(out):
    order = [".notdef", "space", "V", "A", "T", "o", "x", "f", "i", "l", "fi", "fl", "f_f_i",
             "fi.alt", "T_o"]
    cmap = {0x20: "space", 0x41: "A", 0x54: "T", 0x56: "V", 0x66: "f", 0x69: "i", 0x6C: "l",
            0x6F: "o", 0x78: "x"}
    widths = {n: 500 for n in order}
    widths.update({"space": 250, "A": 667, "V": 650, "o": 400})
    shapes = {"A": lambda p: box(p, 10, 0, 657, 700), "V": lambda p: box(p, -20, -10, 660, 700),
              "T": lambda p: box(p, 20, 0, 480, 700), "o": bump_cubic,
              "x": lambda p: box(p, 0, 0, 450, 460)}
    font = cff_font(os.path.join(out, "classes.otf"), order, cmap, widths, shapes,
                    "Classes-Test", CLASSES_FEA, x_height=455, italic=-12.25,
                    arrange=arrange_classes_lookups)
    for tag in ("GPOS", "GSUB"):
        with open(os.path.join(out, "classes." + tag), "wb") as f:
            f.write(font[tag].compile(font))
    cff_font(os.path.join(out, "mono.otf"), order, cmap, widths, shapes, "Mono-Test", CLASSES_FEA,
             arrange=arrange_classes_lookups, fixed=1)


def encoded(out):
    order = [".notdef", "space", "alpha", "beta", "gamma"]
    widths = {".notdef": 500, "space": 250, "alpha": 631, "beta": 549, "gamma": 411}
    shapes = {"alpha": lambda p: box(p, 40, -15, 600, 500)}
    cff_font(os.path.join(out, "encoded.otf"), order, {0x3B1: "alpha"}, widths, shapes,
             "Encoded-Test", encoding={32: "space", 97: "alpha", 98: "beta"})


def basic(out):
    order = [".notdef", "space", "A", "V", "x", "o"]
    cmap = {0x20: "space", 0x41: "A", 0x56: "V", 0x78: "x", 0x6F: "o"}
    widths = {".notdef": 1024, "space": 512, "A": 1229, "V": 1300, "x": 1100, "o": 1000}
    shapes = {"A": lambda p: box(p, 0, 0, 1200, 1400), "V": lambda p: box(p, 20, -128, 1280, 1400),
              "x": lambda p: box(p, 30, 0, 1070, 1120), "o": bump_quadratic}
    kern = {("A", "V"): -128, ("V", "A"): -100, ("A", "o"): 1, ("o", "A"): 256}
    font = tt_font(os.path.join(out, "basic.ttf"), order, cmap, widths, shapes, True,
                   upem=2048, ps_name="Basic-Test", kern=kern)
    with open(os.path.join(out, "basic.kern"), "wb") as f:
        f.write(font["kern"].compile(font))


def both(out):
    """basic.ttf with a GPOS kern feature as well, whose pairs differ from the kern table's."""
    order = [".notdef", "space", "A", "V", "x", "o"]
    cmap = {0x20: "space", 0x41: "A", 0x56: "V", 0x78: "x", 0x6F: "o"}
    widths = {n: 1024 for n in order}
    kern = {("A", "V"): -128, ("V", "A"): -100}
    fea = "languagesystem DFLT dflt;\nfeature kern { pos A V -256; pos o x 512; } kern;\n"
    tt_font(os.path.join(out, "both.ttf"), order, cmap, widths, {}, True, upem=2048,
            ps_name="Both-Test", kern=kern, fea=fea)


def unnamed(out):
    order = [".notdef", "A", "x", "math", "lonely"]
    cmap = {0x41: "A", 0x78: "x", 0x1D400: "math"}
    widths = {n: 600 for n in order}
    shapes = {"x": lambda p: box(p, 50, 0, 550, 480), "A": lambda p: box(p, 0, 0, 600, 700)}
    tt_font(os.path.join(out, "unnamed.ttf"), order, cmap, widths, shapes, False, fixed=1)


def notdef(out):
    tt_font(os.path.join(out, "notdef.ttf"), [".notdef"], {}, {".notdef": 500},
            {".notdef": lambda p: box(p, 0, 0, 400, 700)}, True)


FEATURES_FEA = """
languagesystem DFLT dflt;
languagesystem latn dflt;
languagesystem latn DEU;
languagesystem cyrl dflt;

lookup early { sub a.sc by b.alt; } early;
lookup smallcaps { sub a by a.sc; sub b by b.sc; sub c by c.sc; sub f by f.sc; sub i by i.sc;
                   sub fi by fi.sc; } smallcaps;
lookup sc_ligatures { sub f.sc i.sc by fi.sc; } sc_ligatures;
lookup german { sub a.sc by a.sc2; } german;
lookup late { sub b.sc by c; } late;
lookup figures { sub zero by zero.osf; sub one by one.osf; } figures;
lookup alternates { sub a from [a.alt a.sc2]; } alternates;
lookup in_extension { sub b by b.alt; } in_extension;
lookup cyrillic { sub a by a.alt; } cyrillic;
lookup multiple { sub c by c c; } multiple;
lookup chained { sub c' b by c.sc; } chained;
lookup ligatures { sub f i by fi; sub V V by AE; } ligatures;

feature smcp {
    script latn;
    language dflt;
    lookup smallcaps;
    lookup sc_ligatures;
    language DEU;
    lookup german;
    script cyrl;
    lookup cyrillic;
} smcp;
feature ss02 { script latn; lookup early; lookup late; } ss02;
feature onum { script latn; lookup figures; } onum;
feature salt { script latn; lookup alternates; } salt;
feature ss01 { script latn; lookup in_extension; } ss01;
feature ss03 { script latn; lookup multiple; lookup chained; } ss03;
feature liga { script latn; lookup ligatures; } liga;
feature kern {
    script latn;
    pos A V -80;
    pos a b -10;
    pos a.sc b.sc -40;
    pos a.sc c -30;
    pos A a.sc -25;
} kern;
"""


def wrap_feature_in_extension(font):
    """The lookup of ss01 inside an extension lookup."""
    gsub = font["GSUB"].table
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag == "ss01":
            wrap_in_extension(gsub.LookupList.Lookup[record.Feature.LookupListIndex[0]], 7)


def features(out):
    """The glyphs smcp gives follow their lower-case letters at one distance (a single
    substitution of format 1); those of onum do not (format 2)."""
    order = [".notdef", "space", "A", "V", "a", "b", "c", "f", "i", "fi", "zero", "one", "a.sc",
             "b.sc", "c.sc", "f.sc", "i.sc", "fi.sc", "one.osf", "zero.osf", "a.alt", "a.sc2",
             "b.alt", "AE"]
    cmap = {0x20: "space", 0x41: "A", 0x56: "V", 0x61: "a", 0x62: "b", 0x63: "c", 0x66: "f",
            0x69: "i", 0x30: "zero", 0x31: "one", 0xFB01: "fi", 0xC6: "AE"}
    widths = {n: 500 for n in order}
    widths.update({"space": 250, "A": 700, "V": 680, "a": 510, "a.sc": 450, "a.sc2": 440,
                   "a.alt": 530, "b": 520, "b.sc": 470, "b.alt": 540, "c": 480, "c.sc": 430,
                   "fi": 620, "fi.sc": 700, "zero": 600, "zero.osf": 560, "one": 600,
                   "one.osf": 440})
    heights = {n: 700 for n in order}
    heights.update({n: 480 for n in order if n.endswith(".sc") or n.endswith(".sc2")})
    heights.update({"zero.osf": 450, "one.osf": 440})
    shapes = {n: (lambda w, h: (lambda p: box(p, 10, 0, w - 10, h)))(widths[n], heights[n])
              for n in order if n not in (".notdef", "space")}
    font = cff_font(os.path.join(out, "features.otf"), order, cmap, widths, shapes,
                    "Features-Test", FEATURES_FEA, arrange=wrap_feature_in_extension)
    with open(os.path.join(out, "features.GSUB"), "wb") as f:
        f.write(font["GSUB"].compile(font))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for make in (classes, encoded, basic, both, unnamed, notdef, features):
        make(out)


if __name__ == "__main__":
    main()
