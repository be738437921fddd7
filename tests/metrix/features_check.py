#!/usr/bin/python3
"""Turns on the features smcp and onum of real OpenType fonts and checks the result against
an independent reading of the same fonts.

For every .otf of fonts-ebgaramond and fonts-linuxlibertine and each feature, fontTools reads
the font and this script applies the feature's lookups to the glyph of each code of the
font's own encoding by the OpenType rules for them: the feature's lookups of the
default language system of latn (else DFLT), in lookup-list order; a single substitution
replaces a glyph its coverage holds, an alternate substitution gives the first alternate, an
extension lookup stands for the lookup it holds, and within a lookup the first subtable that
covers the glyph applies. Lookups a TFM cannot express (multiple, contextual, chained, reverse)
are left out, as metrix leaves them out.

`metrix FONT -f FEATURE` must then write an encoding file that names at each code the glyph so
found, with the map line re-encoding the font with it; and its TFM widths and VPL kerns must
equal those of metrix run on an AFM file written here, whose characters keep their names and
take the width of their substitute glyph and the GPOS kerns between the substitute glyphs.
"""
import argparse
import os
import re
import sys
import tempfile

from fontTools.encodings.StandardEncoding import StandardEncoding
from fontTools.ttLib import TTFont

from font_files_check import afm_units, compare, gpos_pairs, run_metrix_with_map_line

FEATURES = ("smcp", "onum")
SINGLE, ALTERNATE, EXTENSION = 1, 3, 7


def feature_lookups(gsub, tag):
    """The lookup indices of feature `tag` in latn's (else DFLT's) default language system."""
    scripts = {r.ScriptTag: r.Script for r in gsub.ScriptList.ScriptRecord}
    script = scripts.get("latn") or scripts.get("DFLT")
    if script is None or script.DefaultLangSys is None:
        return []
    langsys = script.DefaultLangSys
    indices = list(langsys.FeatureIndex)
    if langsys.ReqFeatureIndex != 0xFFFF:
        indices.append(langsys.ReqFeatureIndex)
    records = gsub.FeatureList.FeatureRecord
    return sorted({i for f in indices if records[f].FeatureTag == tag
                   for i in records[f].Feature.LookupListIndex})


def lookup_steps(gsub, index):
    """(type, subtables) of a lookup, an extension resolved."""
    lookup = gsub.LookupList.Lookup[index]
    subtables = list(lookup.SubTable)
    kind = lookup.LookupType
    if kind == EXTENSION:
        kind = subtables[0].ExtensionLookupType
        subtables = [s.ExtSubTable for s in subtables]
    return kind, subtables


def apply_lookup(kind, subtables, glyph):
    for sub in subtables:
        if kind == SINGLE and glyph in sub.mapping:
            return sub.mapping[glyph]
        if kind == ALTERNATE and glyph in sub.alternates:
            alternates = sub.alternates[glyph]
            return alternates[0] if alternates else glyph
    return glyph


def substitutes(font, tag):
    """glyph -> the glyph that draws it once the feature's lookups have applied."""
    gsub = font["GSUB"].table
    steps = [lookup_steps(gsub, i) for i in feature_lookups(gsub, tag)]
    steps = [(k, s) for k, s in steps if k in (SINGLE, ALTERNATE)]
    result = {}
    for glyph in font.getGlyphOrder():
        drawn = glyph
        for kind, subtables in steps:
            drawn = apply_lookup(kind, subtables, drawn)
        result[glyph] = drawn
    return result


def own_codes(font):
    """The code of each glyph of the font's own (standard) encoding."""
    names = set(font.getGlyphOrder())
    codes = {}
    for code, name in enumerate(StandardEncoding):
        if name != ".notdef" and name in names:
            codes[code] = name
    return codes


def afm_of(font, codes, drawn, pairs):
    """The AFM text of the raw font: each character drawn by its substitute glyph."""
    upem = font["head"].unitsPerEm
    hmtx = font["hmtx"]
    lines = ["StartFontMetrics 2.0", "FontName Check", "StartCharMetrics %d" % len(codes)]
    for code, name in sorted(codes.items()):
        width = afm_units(hmtx[drawn[name]][0], upem)
        lines.append("C %d ; WX %d ; N %s ; B 0 0 0 0 ;" % (code, width, name))
    lines.append("EndCharMetrics")
    for left in codes.values():
        for right in codes.values():
            amount = afm_units(pairs.get((drawn[left], drawn[right]), 0), upem)
            if amount != 0:
                lines.append("KPX %s %s %d" % (left, right, amount))
    lines.append("EndFontMetrics")
    return "\n".join(lines) + "\n"


def encoding_names(path):
    text = re.sub(r"%[^\n]*", "", open(path, encoding="latin-1").read())
    tokens = text.split()
    assert tokens[1] == "[" and tokens[258] == "]", path
    return tokens[0][1:], [t[1:] for t in tokens[2:258]]


def check(metrix, path, tag, errors):
    base = os.path.basename(path)[:-4]
    font = TTFont(path)
    codes = own_codes(font)
    drawn = substitutes(font, tag)
    changed = sum(1 for name in codes.values() if drawn[name] != name)
    with tempfile.TemporaryDirectory() as work:
        by_font, line = run_metrix_with_map_line(metrix, path, work, "otf", ["-f", tag])
        m = re.search(r'" (\S+) ReEncodeFont " <(\S+)', line)
        if changed == 0:
            if m:
                errors.append("%s -f %s: re-encodes though no glyph changes: %s" %
                              (base, tag, line))
            return 0, 0
        if not m:
            errors.append("%s -f %s: the map line does not re-encode: %s" % (base, tag, line))
            return 0, 0
        vector, names = encoding_names(os.path.join(work, m.group(2)))
        if vector != m.group(1):
            errors.append("%s -f %s: the vector is %s, the map line says %s" %
                          (base, tag, vector, m.group(1)))
        expected = [drawn[codes[c]] if c in codes else ".notdef" for c in range(256)]
        differ = [(c, names[c], expected[c]) for c in range(256) if names[c] != expected[c]]
        if differ:
            errors.append("%s -f %s: codes draw other glyphs (code, metrix, fontTools): %s" %
                          (base, tag, differ[:5]))
        afm = os.path.join(work, "check.afm")
        with open(afm, "w") as f:
            f.write(afm_of(font, codes, drawn, gpos_pairs(font) or {}))
        kerns = compare("%s -f %s" % (base, tag), by_font,
                        run_metrix_with_map_line(metrix, afm, work, "afm")[0], errors)
    return changed, kerns


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--metrix", required=True)
    parser.add_argument("--font-dir", action="append", default=[])
    args = parser.parse_args()
    metrix = os.path.abspath(args.metrix)
    dirs = args.font_dir or ["/usr/share/fonts/opentype/ebgaramond",
                             "/usr/share/fonts/opentype/linux-libertine"]
    errors = []
    fonts = 0
    for d in dirs:
        if not os.path.isdir(d):
            print("%s missing: install fonts-ebgaramond and fonts-linuxlibertine" % d)
            return 1
        for name in sorted(os.listdir(d)):
            if not name.endswith(".otf"):
                continue
            fonts += 1
            counts = [check(metrix, os.path.join(d, name), tag, errors) for tag in FEATURES]
            print("%s: %s" % (name, ", ".join("-f %s: %d codes changed, %d kerns" % (t, n, k)
                                              for t, (n, k) in zip(FEATURES, counts))))
    if fonts == 0:
        errors.append("no fonts found to check")
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
