#!/usr/bin/python3
"""Writes the Type 1 program of every CFF-flavoured OpenType font of fonts-urw-base35,
fonts-ebgaramond and fonts-linuxlibertine (`metrix FONT.otf`) and checks it with other readers:

- FreeType (through font-outlines) reads the PFB, and each glyph has the contours and points
  that FreeType gives the same glyph of the OpenType file, and its advance is the hmtx advance
  that fontTools reads;
- Ghostscript loads the PFB and shows every glyph of it;
- fontTools parses the PFB and decompiles every CharString;
- a line of text at 12 pt rendered by FreeType (hinted, anti-aliased) from the PFB and from the
  OpenType file differ in few pixels.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from fontTools import t1Lib
from fontTools.ttLib import TTFont

FONT_DIRS = ["/usr/share/fonts/opentype/urw-base35", "/usr/share/fonts/opentype/ebgaramond",
             "/usr/share/fonts/opentype/linux-libertine"]
TEXT = "Hamburgefonstiv ZAPFWQJ 0123456789 &?!"
# At 12 pt and 300 dpi a line of TEXT inks some 20000 pixels. The two hinters (FreeType's for
# CFF and for Type 1) place a stem differently now and then; more than this share of the inked
# pixels differing by more than half their grey means that the outlines or hints are not the
# same.
MOST_DIFFERING = 0.02

SHOW_ALL = """/Font (%s) (r) file .loadfont pop
/%s findfont 10 scalefont setfont
currentfont /CharStrings get { pop 72 72 moveto glyphshow } forall
(shown) = flush
"""


def run_metrix(metrix, font, work):
    env = dict(os.environ, TROVE_SHM_NAME="metrix-type1-check-%d" % os.getpid())
    run = subprocess.run([metrix, font, "out"], cwd=work, env=env, capture_output=True,
                         timeout=120)
    if run.returncode != 0:
        raise RuntimeError("metrix %s: exit %d: %s" % (font, run.returncode,
                                                       run.stderr.decode("latin-1").strip()))
    line = run.stdout.decode("latin-1").split()
    if not line[-1].startswith("<") or not line[-1].endswith(".pfb"):
        raise RuntimeError("metrix %s: the map line names no PFB: %s" % (font, line))
    return os.path.join(work, line[-1][1:]), line[1]


def outlines(tool, font):
    run = subprocess.run([tool, "glyphs", font], capture_output=True, timeout=120)
    if run.returncode != 0:
        raise RuntimeError(run.stderr.decode("latin-1").strip())
    glyphs = {}
    for line in run.stdout.decode("latin-1").splitlines():
        name, rest = line.split(" ", 1)
        advance, ends, points = rest.split("|")
        glyphs[name] = (int(advance), contours(ends, points))
    return glyphs


def contours(ends, points):
    """The contours as sorted tuples of points: FreeType draws a CFF accented glyph's accent
    first, a Type 1 seac's base first."""
    pts = [tuple(int(v) for v in p.split(",")) for p in points.split()]
    result, start = [], 0
    for end in (int(e) for e in ends.split()):
        result.append(tuple(pts[start:end + 1]))
        start = end + 1
    return sorted(result)


def check_outlines(tool, otf, pfb, errors):
    from_otf, from_pfb = outlines(tool, otf), outlines(tool, pfb)
    hmtx = TTFont(otf)["hmtx"]
    if set(from_otf) != set(from_pfb):
        errors.append("%s: glyphs differ: %s" % (otf, sorted(set(from_otf) ^ set(from_pfb))[:5]))
    differ = [n for n in from_otf if n in from_pfb and from_pfb[n][1] != from_otf[n][1]]
    if differ:
        errors.append("%s: %d outlines differ, as %s" % (otf, len(differ), differ[:5]))
    advances = [n for n in from_pfb if n in hmtx.metrics and from_pfb[n][0] != hmtx[n][0]]
    if advances:
        errors.append("%s: %d advances are not hmtx's, as %s" % (otf, len(advances),
                                                                  advances[:5]))
    return len(from_otf)


def check_ghostscript(pfb, ps_name, work, errors):
    script = os.path.join(work, "show.ps")
    with open(script, "w") as f:
        f.write(SHOW_ALL % (pfb, ps_name))
    run = subprocess.run(["gs", "-q", "-dNOSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage",
                          script], capture_output=True, timeout=300)
    out = run.stdout.decode("latin-1") + run.stderr.decode("latin-1")
    if run.returncode != 0 or out.strip() != "shown":
        errors.append("%s: Ghostscript: exit %d: %s" % (pfb, run.returncode, out.strip()[:300]))


def check_fonttools(pfb, errors):
    try:
        font = t1Lib.T1Font(pfb)
        font.parse()
        charstrings = font["CharStrings"]
        for name in charstrings.keys():
            charstrings[name].decompile()
        return len(charstrings.keys())
    except Exception as e:  # fontTools says what it could not read in many ways
        errors.append("%s: fontTools: %s: %s" % (pfb, type(e).__name__, e))
        return 0


def render(tool, font, names):
    run = subprocess.run([tool, "render", font, "12", "300"] + names, capture_output=True,
                         timeout=120)
    if run.returncode != 0:
        raise RuntimeError(run.stderr.decode("latin-1").strip())
    header, _, pixels = run.stdout.partition(b"\n")
    return header, pixels


def check_rendering(tool, otf, pfb, errors):
    cmap = TTFont(otf).getBestCmap()
    names = [cmap[ord(c)] for c in TEXT if ord(c) in cmap]
    header_otf, otf_pixels = render(tool, otf, names)
    header_pfb, pfb_pixels = render(tool, pfb, names)
    if header_otf != header_pfb:
        errors.append("%s: renderings differ in size" % otf)
        return 0, 0
    inked = sum(1 for p in otf_pixels if p > 127)
    differing = sum(1 for a, b in zip(otf_pixels, pfb_pixels) if abs(a - b) > 127)
    if inked == 0 or differing > MOST_DIFFERING * inked:
        errors.append("%s: %d of %d inked pixels differ" % (otf, differing, inked))
    return differing, inked


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--metrix", required=True)
    parser.add_argument("--outlines", required=True)
    args = parser.parse_args()
    fonts = [os.path.join(d, f) for d in FONT_DIRS if os.path.isdir(d)
             for f in sorted(os.listdir(d)) if f.endswith(".otf")]
    if not fonts:
        print("no OpenType fonts in %s" % FONT_DIRS, file=sys.stderr)
        return 1
    errors, glyphs, worst = [], 0, 0.0
    for otf in fonts:
        with tempfile.TemporaryDirectory() as work:
            try:
                pfb, ps_name = run_metrix(args.metrix, otf, work)
                glyphs += check_outlines(args.outlines, otf, pfb, errors)
                check_ghostscript(pfb, ps_name, work, errors)
                check_fonttools(pfb, errors)
                differing, inked = check_rendering(args.outlines, otf, pfb, errors)
                worst = max(worst, differing / inked if inked else 1)
            except RuntimeError as e:
                errors.append(str(e))
    for e in errors:
        print(e, file=sys.stderr)
    print("%d fonts, %d glyphs; at most %.2f%% of the inked pixels differ" %
          (len(fonts), glyphs, 100 * worst))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
