#!/usr/bin/python3
"""Converts real font files and checks them against what other readers make of the same fonts.

URW base 35 (fonts-urw-base35): every font comes as OpenType and as AFM with the same widths
and kern pairs. `metrix FONT.otf` must give the TFM widths of `metrix FONT.afm`, and `-v` the
same kerns in the VPL file.

DejaVu (fonts-dejavu-core): for each TrueType font, fontTools reads the glyph names, advance
widths and kern pairs (GPOS feature kern as a shaper applies it, else the kern table) and an
AFM file is written from them; `metrix FONT.ttf` must give the TFM widths and VPL kerns of
`metrix` on that AFM file.
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile

from fontTools.encodings.StandardEncoding import StandardEncoding
from fontTools.ttLib import TTFont
from matplotlib.dviread import Tfm


# StandardSymbolsPS.otf's CFF Encoding encodes no glyph: its codes are only in its cmap, so its
# glyphs take the codes of their names in StandardEncoding (none), where the AFM file has its
# FontSpecific codes. Its widths are compared under the AFM's own vector only.
CODES_ONLY_IN_CMAP = {"StandardSymbolsPS"}


def run_metrix_with_map_line(metrix, font, work, out, options=()):
    """Runs metrix with -v: the TFM and VPL files, and the map line."""
    env = dict(os.environ, TROVE_SHM_NAME="metrix-font-files-%d" % os.getpid())
    run = subprocess.run([metrix, font] + list(options) + ["-v", out, out], cwd=work, env=env,
                         capture_output=True, timeout=120)
    if run.returncode != 0:
        raise RuntimeError("metrix %s: exit %d: %s" % (font, run.returncode,
                                                       run.stderr.decode("latin-1").strip()))
    files = os.path.join(work, out + ".tfm"), os.path.join(work, out + ".vpl")
    return files, run.stdout.decode("latin-1")


def run_metrix(metrix, font, work, out, options=()):
    return run_metrix_with_map_line(metrix, font, work, out, options)[0]


def vpl_kerns(path):
    """The KRN entries of a VPL file: (label, successor, amount) with their number."""
    kerns = collections.Counter()
    label = None
    for line in open(path, encoding="latin-1"):
        m = re.match(r"\s*\(LABEL (\S+ \S+)\)", line)
        if m:
            label = m.group(1)
        m = re.match(r"\s*\(KRN (\S+ \S+) R (\S+)\)", line)
        if m:
            kerns[(label, m.group(1), m.group(2))] += 1
    return kerns


def compare(name, by_font, by_other, errors):
    """The TFM widths and VPL kerns of two conversions must agree; the number of kerns."""
    widths_font, widths_other = Tfm(by_font[0]).width, Tfm(by_other[0]).width
    if widths_font != widths_other:
        differ = sorted(c for c in set(widths_font) | set(widths_other)
                        if widths_font.get(c) != widths_other.get(c))
        errors.append("%s: widths differ at codes %s" % (name, differ[:10]))
    kerns_font, kerns_other = vpl_kerns(by_font[1]), vpl_kerns(by_other[1])
    if kerns_font != kerns_other:
        errors.append("%s: kerns differ: %s only from the font file, %s only from the other" %
                      (name, list((kerns_font - kerns_other).items())[:3],
                       list((kerns_other - kerns_font).items())[:3]))
    return sum(kerns_font.values())


def afm_units(value, upem):
    """value font units in 1/1000 em, rounded half away from zero."""
    q, r = divmod(abs(value) * 1000, upem)
    q += 1 if 2 * r >= upem else 0
    return q if value >= 0 else -q


def kern_lookups(gpos):
    """The lookups of feature kern for latn (else DFLT), default language system, or None."""
    scripts = {r.ScriptTag: r.Script for r in gpos.ScriptList.ScriptRecord}
    script = scripts.get("latn") or scripts.get("DFLT")
    if script is None or script.DefaultLangSys is None:
        return None
    langsys = script.DefaultLangSys
    indices = list(langsys.FeatureIndex)
    if langsys.ReqFeatureIndex != 0xFFFF:
        indices.append(langsys.ReqFeatureIndex)
    records = gpos.FeatureList.FeatureRecord
    kern = [records[i] for i in indices if records[i].FeatureTag == "kern"]
    if not kern:
        return None
    return sorted({i for r in kern for i in r.Feature.LookupListIndex})


def x_advance(value):
    return getattr(value, "XAdvance", 0) if value is not None else 0


def gpos_pairs(font):
    """(first, second) -> font units, by the rules a shaper applies; None without feature."""
    gpos = font["GPOS"].table
    lookups = kern_lookups(gpos)
    if lookups is None:
        return None
    order = font.getGlyphOrder()
    totals = collections.Counter()
    for index in lookups:
        lookup = gpos.LookupList.Lookup[index]
        subtables = lookup.SubTable
        if lookup.LookupType == 9:
            subtables = [s.ExtSubTable for s in subtables if s.ExtensionLookupType == 2]
        elif lookup.LookupType != 2:
            continue
        decided = set()
        whole = set()  # first glyphs that a class subtable decided for every second glyph
        for sub in subtables:
            firsts = sub.Coverage.glyphs
            if sub.Format == 1:
                for first, pair_set in zip(firsts, sub.PairSet):
                    if first in whole:
                        continue
                    for record in pair_set.PairValueRecord:
                        pair = (first, record.SecondGlyph)
                        if pair not in decided:
                            decided.add(pair)
                            totals[pair] += x_advance(record.Value1)
                continue
            class1 = sub.ClassDef1.classDefs if sub.ClassDef1 else {}
            class2 = sub.ClassDef2.classDefs if sub.ClassDef2 else {}
            members = collections.defaultdict(list)
            for glyph in order:
                members[class2.get(glyph, 0)].append(glyph)
            for first in firsts:
                if first in whole:
                    continue
                row = sub.Class1Record[class1.get(first, 0)].Class2Record
                for c2, record in enumerate(row):
                    value = x_advance(record.Value1)
                    if value == 0:
                        continue
                    for second in members[c2]:
                        if (first, second) not in decided:
                            totals[(first, second)] += value
                whole.add(first)
    return totals


def legacy_pairs(font):
    totals = collections.Counter()
    if "kern" not in font:
        return totals
    for sub in font["kern"].kernTables:
        if getattr(sub, "format", 0) != 0 or (sub.coverage & 0x07) != 0x01:
            continue
        for pair, value in sub.kernTable.items():
            totals[pair] += value
    return totals


def afm_of(font):
    """The AFM text of a TrueType font as fontTools reads it: names, codes, widths, kerns."""
    upem = font["head"].unitsPerEm
    order = font.getGlyphOrder()
    standard = {n: c for c, n in enumerate(StandardEncoding) if n != ".notdef"}
    hmtx = font["hmtx"]
    lines = ["StartFontMetrics 2.0", "FontName " + font["name"].getDebugName(6),
             "StartCharMetrics %d" % (len(order) - 1)]
    for name in order[1:]:
        lines.append("C %d ; WX %d ; N %s ; B 0 0 0 0 ;" %
                     (standard.get(name, -1), afm_units(hmtx[name][0], upem), name))
    lines.append("EndCharMetrics")
    pairs = gpos_pairs(font) if "GPOS" in font else None
    if pairs is None:
        pairs = legacy_pairs(font)
    index = {n: i for i, n in enumerate(order)}
    kept = sorted((index[a], index[b], afm_units(v, upem)) for (a, b), v in pairs.items())
    for a, b, v in kept:
        if v != 0 and a != 0 and b != 0:
            lines.append("KPX %s %s %d" % (order[a], order[b], v))
    lines.append("EndFontMetrics")
    return "\n".join(lines) + "\n"


def write_afm_vector(afm, path):
    """An encoding file of the AFM file's own codes."""
    names = [".notdef"] * 256
    for raw in open(afm, "rb"):
        m = re.match(rb"C (\d+) ; WX \S+ ; N (\S+) ;", raw)
        if m and int(m.group(1)) < 256:
            names[int(m.group(1))] = m.group(2).decode("latin-1")
    with open(path, "w") as f:
        f.write("/AFMVector [\n" + "\n".join("/" + n for n in names) + "\n] def\n")


def check_urw(metrix, otf_dir, afm_dir, errors):
    fonts = sorted(f for f in os.listdir(otf_dir) if f.endswith(".otf"))
    kerns = 0
    for otf in fonts:
        base = otf[:-4]
        otf, afm = os.path.join(otf_dir, otf), os.path.join(afm_dir, base + ".afm")
        with tempfile.TemporaryDirectory() as work:
            if base not in CODES_ONLY_IN_CMAP:
                kerns += compare(base, run_metrix(metrix, otf, work, "otf"),
                                 run_metrix(metrix, afm, work, "afm"), errors)
            write_afm_vector(afm, os.path.join(work, "vector.enc"))
            options = ["-p", "vector.enc"]
            compare(base + " under its AFM's vector", run_metrix(metrix, otf, work, "otf", options),
                    run_metrix(metrix, afm, work, "afm", options), errors)
    print("URW base 35: %d OpenType fonts against their AFM files, %d kerns" % (len(fonts), kerns))
    return len(fonts)


def check_dejavu(metrix, ttf_dir, errors):
    fonts = sorted(f for f in os.listdir(ttf_dir) if f.endswith(".ttf"))
    kerns = 0
    for ttf in fonts:
        base = ttf[:-4]
        with tempfile.TemporaryDirectory() as work:
            afm = os.path.join(work, base + ".afm")
            with open(afm, "w") as f:
                f.write(afm_of(TTFont(os.path.join(ttf_dir, ttf))))
            by_font = run_metrix(metrix, os.path.join(ttf_dir, ttf), work, "ttf")
            by_afm = run_metrix(metrix, afm, work, "afm")
            kerns += compare(base, by_font, by_afm, errors)
    print("DejaVu: %d TrueType fonts against fontTools, %d kerns" % (len(fonts), kerns))
    return len(fonts)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--metrix", required=True)
    parser.add_argument("--urw-otf", default="/usr/share/fonts/opentype/urw-base35")
    parser.add_argument("--urw-afm", default="/usr/share/fonts/type1/urw-base35")
    parser.add_argument("--dejavu", default="/usr/share/fonts/truetype/dejavu")
    args = parser.parse_args()
    metrix = os.path.abspath(args.metrix)
    for d, package in ((args.urw_otf, "fonts-urw-base35"), (args.dejavu, "fonts-dejavu-core")):
        if not os.path.isdir(d):
            print("%s missing: install the Debian package %s" % (d, package))
            return 1
    errors = []
    urw = check_urw(metrix, args.urw_otf, args.urw_afm, errors)
    dejavu = check_dejavu(metrix, args.dejavu, errors)
    if urw == 0 or dejavu == 0:
        errors.append("no fonts found to check")
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
