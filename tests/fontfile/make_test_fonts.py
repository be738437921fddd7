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
  hinted.otf    CFF whose charstrings use every kind of operator: stems and hint masks, each
                curve operator, the flex operators, subroutines, arithmetic, fractions and an
                accented glyph (endchar with accent); Private DICT hinting values
  scaled.otf    CFF of 2048 units per em, fractional values in its Private DICT
  damaged.otf   CFF with one damaged charstring a glyph, named after the fault
  cid.otf       CID-keyed CFF
  features.otf  CFF with GSUB features of every substitution type a TFM can show (single in
                both formats, alternate, an extension, ligatures), lookups that only work
                in the right order, features of another script and of a language, lookups a
                TFM cannot express; GPOS kerns of the substitute glyphs
  features.ttf  the same as TrueType, with glyph names
  allpairs.ttf  TrueType of 6000 glyphs, the 52 letters among them, each kerned with every
                other by one class pair subtable: 36 million pairs
and the layout tables of classes.otf, basic.ttf and features.otf alone (classes.GPOS,
classes.GSUB, basic.kern, features.GSUB), for the tests of their readers.
"""
import os
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables.DefaultTable import DefaultTable
from fontTools.ttLib.tables import otTables
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0
from fontTools.cffLib import FDArrayIndex, FDSelect, FontDict, SubrsIndex
from fontTools.misc.psCharStrings import T2CharString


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


def every_pair_gpos(glyph_count):
    """GPOS bytes: feature kern of DFLT, one class pair subtable covering glyphs 0 to
    glyph_count - 1, every glyph of class 0 with every glyph of class 0, -50."""
    words = [1, 0, 10, 30, 44,                 # header
             1, 0x4446, 0x4C54, 8,             # @10 scripts: DFLT
             4, 0,                             # @18 script
             0, 0xFFFF, 1, 0,                  # @22 language system: feature 0
             1, 0x6B65, 0x726E, 8,             # @30 features: kern
             0, 1, 0,                          # @38 feature: lookup 0
             1, 4,                             # @44 lookups
             2, 0, 1, 8,                       # @48 lookup: type 2, one subtable
             2, 26, 4, 0, 18, 22, 1, 1, 0xFFCE,  # @56 class pairs, XAdvance -50
             2, 0,                             # @74 first classes: all class 0
             2, 0,                             # @78 second classes: all class 0
             2, 1, 0, glyph_count - 1, 0]      # @82 coverage: every glyph
    return struct.pack(">%dH" % len(words), *words)


def allpairs(out):
    letters = [chr(c) for c in range(0x41, 0x5B)] + [chr(c) for c in range(0x61, 0x7B)]
    order = [".notdef"] + letters + ["g%04d" % i for i in range(6000 - 1 - len(letters))]
    cmap = {ord(n): n for n in letters}
    widths = {n: 500 for n in order}
    path = os.path.join(out, "allpairs.ttf")
    font = tt_font(path, order, cmap, widths, {}, True, ps_name="AllPairs-Test")
    gpos = DefaultTable("GPOS")
    gpos.data = every_pair_gpos(len(order))
    font["GPOS"] = gpos
    font.save(path)


def raw_cff_font(path, ps_name, programs, upem=1000, private=None, subrs=(), gsubrs=(),
                 cmap=None, finish=None):
    """A CFF font of charstrings given as Type 2 programs (bytes for raw charstrings); each
    glyph advances by 500 + 10 per glyph id."""
    order = list(programs)
    fb = FontBuilder(upem, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap or {})
    def charstring(program):
        if isinstance(program, bytes):
            return T2CharString(bytecode=program)
        return T2CharString(program=program)
    fb.setupCFF(ps_name, {"FullName": ps_name + " Full", "FamilyName": ps_name,
                          "Weight": "Medium", "Notice": "(c) Test (notice)"},
                {n: charstring(p) for n, p in programs.items()}, private or {})
    cff = fb.font["CFF "].cff
    top = cff.topDictIndex[0]
    if subrs:
        top.Private.Subrs = SubrsIndex()
        for program in subrs:
            top.Private.Subrs.append(charstring(program))
    for program in gsubrs:
        cff.GlobalSubrs.append(charstring(program))
    fb.setupHorizontalMetrics({n: (500 + 10 * i, 0) for i, n in enumerate(order)})
    fb.setupHorizontalHeader(ascent=upem * 4 // 5, descent=-upem // 5)
    fb.setupNameTable({"familyName": ps_name, "styleName": "Regular", "psName": ps_name})
    fb.setupOS2(version=1)
    fb.setupPost()
    if finish:
        finish(top)
    fb.font.recalcBBoxes = False  # fontTools cannot run every operator the programs use
    fb.save(path)


HINTED_PRIVATE = {"BlueValues": [-15, 0, 700, 715], "OtherBlues": [-250, -240],
                  "FamilyBlues": [-15, 0, 700, 716], "BlueScale": 0.04379, "BlueShift": 8,
                  "BlueFuzz": 0, "StdHW": 40, "StdVW": 60, "StemSnapH": [40, 44],
                  "StemSnapV": [60, 66], "ForceBold": True, "LanguageGroup": 1}

HINTED = {
    ".notdef": ["endchar"],
    "A": [0, 40, "hstem", 0, 0, "rmoveto", 300, 700, 300, -700, "rlineto", "endchar"],
    "acute": [200, 750, "rmoveto", 100, 100, 50, -50, "rlineto", "endchar"],
    "Aacute": [100, 20, 65, 194, "endchar"],
    "box": [0, 40, 660, 40, "hstem", 50, 60, "vstem", 50, 0, "rmoveto", 0, 700, 500, 0, 0,
            -700, "rlineto", "endchar"],
    # Four stems, the last one given to the first hintmask; the second mask switches to others.
    "masked": [0, 40, 300, 40, -110, 40, "hstemhm", 100, 60, "hintmask", bytes([0b11010000]),
               100, 0, "rmoveto", 380, 200, -380, "vlineto", "hintmask", bytes([0b10100000]),
               300, 0, "rmoveto", 310, 100, -310, "vlineto", "endchar"],
    "curves": [100, 100, "rmoveto", 10, 50, 0, 30, 40, "hhcurveto", 5, 60, 20, 30, 40,
               "vvcurveto", 30, 20, 20, 30, 10, "hvcurveto", -30, -20, -20, -30, "vhcurveto",
               10, 10, 20, 20, 30, 0, -50, 0, "rcurveline", -20, 0, -10, -10, -10, -20, 0, -30,
               "rlinecurve", 40, 50, 60, 70, 80, 90, 10, 20, "hvcurveto", "endchar"],
    "flexes": [100, 300, "rmoveto", 20, 10, 20, 10, 20, 0, 20, 0, 20, -10, 20, -10, 50, "flex",
               20, 20, 10, 20, 20, 20, 20, "hflex", 20, 5, 20, 5, 20, 20, 20, -5, 20, "hflex1",
               20, 5, 20, 5, 20, 0, 20, 0, 20, -5, 20, "flex1", 5, 20, 5, 20, 0, 20, 0, 20, -5,
               20, 5, "flex1", 0, -200, "rlineto", "endchar"],
    "called": [100, 0, "rmoveto", -106, "callsubr", -107, "callgsubr"],
    "arith": [50, 50, "add", 0, "rmoveto", 3, 4, "mul", 10, "exch", "rlineto", 0, 100, 2, "div",
              "rlineto", 7, 0, "put", 0, "get", 0, "rlineto", "endchar"],
    "fraction": [100.5, 0, "rmoveto", 200.25, 300.75, "rlineto", -100, "hlineto", "endchar"],
}
HINTED_SUBRS = [[0, 300, "rlineto", 200, 0, "rlineto", "return"], [-107, "callsubr", "return"]]
HINTED_GSUBRS = [[0, -300, "rlineto", "endchar"]]


def hinted(out):
    raw_cff_font(os.path.join(out, "hinted.otf"), "Hinted-Test", HINTED, private=HINTED_PRIVATE,
                 subrs=HINTED_SUBRS, gsubrs=HINTED_GSUBRS, cmap={0x41: "A", 0xC1: "Aacute"})
    scaled_private = {"BlueValues": [-31, 0, 1434, 1465], "BlueShift": 15, "StdHW": 81.5,
                      "StdVW": 123}
    scaled_programs = {".notdef": ["endchar"], "box": HINTED["box"], "curves": HINTED["curves"],
                       "masked": HINTED["masked"], "fraction": HINTED["fraction"]}
    raw_cff_font(os.path.join(out, "scaled.otf"), "Scaled-Test", scaled_programs, upem=2048,
                 private=scaled_private)


def bytecode(program, tail):
    charstring = T2CharString(program=program)
    charstring.compile()
    return charstring.bytecode + tail


DAMAGED = {
    ".notdef": ["endchar"],
    "overflow": list(range(49)) + ["rlineto", "endchar"],
    "noend": [0, 0, "rmoveto", 10, 10, "rlineto"],
    "nosubr": [500, "callsubr", "endchar"],
    "deep": [-107, "callsubr", "endchar"],
    "stems": [v for _ in range(5) for v in list(range(1, 41)) + ["hstem"]] + ["endchar"],
    "operands": [0, 0, "rmoveto", 5, "rlineto", "endchar"],
    "mask": bytecode([0, 40, 300, 40, "hstemhm"], b"\x13"),  # its mask's byte missing
    "number": b"\x1c\x00",
    "operator": bytes([139, 139, 2, 14]),
    "zero": [1, 0, "div", 0, "rmoveto", "endchar"],
    "random": ["random", 0, "rmoveto", "endchar"],
    "late": [0, 40, "hstemhm", "hintmask", bytes([0x80]), 0, 0, "rmoveto", 10, 20, "hstem",
             "endchar"],
    "good": [0, 0, "rmoveto", 10, 10, "rlineto", "endchar"],
    # Not damaged, but FreeType does not run roll and index: their results are told here only.
    "rolled": [100, 0, "rmoveto", 1, 2, 3, 3, -1, "roll", "sub", "sub", 5, 1, "index", "sub",
               "rlineto", "endchar"],
}


def damaged(out):
    raw_cff_font(os.path.join(out, "damaged.otf"), "Damaged-Test", DAMAGED,
                 subrs=[[-107, "callsubr", "return"]], cmap={0x67: "good"})


def make_cid_keyed(top):
    """The name-keyed font made CID-keyed: ROS, one font dict, the glyphs named by CID."""
    top.ROS = ("Adobe", "Identity", 0)
    top.CIDCount = len(top.charset)
    fd = FontDict()
    fd.Private = top.Private
    top.FDArray = FDArrayIndex()
    top.FDArray.append(fd)
    top.FDSelect = FDSelect()
    top.FDSelect.format = 3
    top.FDSelect.gidArray = [0] * len(top.charset)
    del top.Private
    top.rawDict.pop("Private", None)


def cid(out):
    square = [0, 0, "rmoveto", 0, 100, 100, 0, 0, -100, "rlineto", "endchar"]
    raw_cff_font(os.path.join(out, "cid.otf"), "Cid-Test", {".notdef": ["endchar"],
                 "cid00001": square}, cmap={0x41: "cid00001"}, finish=make_cid_keyed)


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
    tt_font(os.path.join(out, "features.ttf"), order, cmap, widths, shapes, True,
            ps_name="Features-TT", fea=FEATURES_FEA)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for make in (classes, encoded, basic, both, unnamed, notdef, hinted, damaged, cid,
                 features, allpairs):
        make(out)


if __name__ == "__main__":
    main()
