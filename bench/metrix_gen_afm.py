#!/usr/bin/python3
"""Writes a synthetic AFM file: GLYPHS characters and KERNS kern pairs, deterministic.

Usage: metrix_gen_afm.py GLYPHS KERNS OUT.afm

The first glyphs carry the names and codes of a usual text font (so that the output encoding
places them and small capitals pair up); the rest have no code. Widths and heights repeat
within the limits of a TFM file; kern pairs spread over all glyphs.
"""
import sys

BASE = ("space exclam quotedbl numbersign dollar percent ampersand quoteright parenleft "
        "parenright asterisk plus comma hyphen period slash zero one two three four five six "
        "seven eight nine colon semicolon less equal greater question at").split()
BASE += [chr(c) for c in range(ord("A"), ord("Z") + 1)]
BASE += "bracketleft backslash bracketright asciicircum underscore quoteleft".split()
BASE += [chr(c) for c in range(ord("a"), ord("z") + 1)]
BASE += "braceleft bar braceright asciitilde".split()
EXTRA = "fi fl ff ffi ffl endash emdash germandbls dotlessi acute dieresis Aacute".split()


def glyph_names(count):
    names = BASE + EXTRA
    i = 0
    while len(names) < count:
        # pairs of capital and small names, so that small capitals find their partners
        names.append("G%05d" % i if i % 2 == 0 else "g%05d" % (i - 1))
        i += 1
    return names[:count]


def main():
    glyphs, kerns, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    names = glyph_names(glyphs)
    lines = ["StartFontMetrics 2.0", "FontName Synthetic-Regular", "FullName Synthetic Regular",
             "EncodingScheme AdobeStandardEncoding", "ItalicAngle -9.5", "IsFixedPitch false",
             "XHeight 450", "CapHeight 680", "StartCharMetrics %d" % glyphs]
    for i, name in enumerate(names):
        code = 32 + i if i < len(BASE) else (161 + i - len(BASE) if i < len(BASE) + len(EXTRA) else -1)
        width = 200 + (i * 37) % 600 // 5 * 5
        lly = -((i * 13) % 230)
        ury = 300 + (i * 29) % 450
        llx, urx = (i * 7) % 60, width + (i * 11) % 40 - 20
        ligs = " L i fi ; L l fl ;" if name == "f" else ""
        lines.append("C %d ; WX %d ; N %s ; B %d %d %d %d ;%s" % (code, width, name, llx, lly, urx, ury, ligs))
    lines += ["EndCharMetrics", "StartKernData", "StartKernPairs %d" % kerns]
    n = len(names)
    per_left = max(1, kerns // n)
    for k in range(kerns):
        # grouped by the left glyph, as AFM files list them
        left, right = names[(k // per_left) % n], names[(k * 7919 + k // n) % n]
        lines.append("KPX %s %s %d" % (left, right, -((k * 31) % 120) - 5))
    lines += ["EndKernPairs", "EndKernData", "StartComposites 1",
              "CC Aacute 2 ; PCC A 0 0 ; PCC acute 180 200 ;", "EndComposites", "EndFontMetrics"]
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
