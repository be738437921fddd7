#!/usr/bin/python3
"""Proofs of real fonts, read by real PDF readers and compared with FreeType's glyphs.

Converts Nimbus Roman (its AFM; with -T a Latin-1 encoding; with -V -F a virtual font with
small capitals), DejaVu Sans (its TrueType file), Linux Libertine (its OpenType file, whose
map line names the Type 1 program the converter writes, and once more with a line naming
the OpenType file) and, where metrix has -f, Linux Libertine with -f smcp; writes their map lines into a map file of its own and runs metrix --proof on
them. The PDF file must pass qpdf --check, and pdftoppm and Ghostscript must render it
without a word on their outputs. On both renderings every slot of each chart and every
sample line must show, at the place this script computes from the TFM and VF files on its
own, the glyph that FreeType draws from the font program for that code: the chart glyph
centred in its cell at its TFM width, the sample lines through the TFM's kerns and
ligatures, a virtual font's characters through their packets. The pixels must agree within
one pixel of ink (the renderers round and smooth differently). Then the failures: a TFM
file not found ends the run; a map line, encoding or font program not found, and a glyph
the program lacks, are warnings with a proof still written (the slot red); a slanted and
extended font is printed through that matrix.
"""
import argparse
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy as np
from matplotlib import dviread, ft2font

DPI = 144
SCALE = DPI / 72.0
# The proof's layout (src/proof/proof_layout.h and the sample texts of proof_pages.cpp).
PAGE_HEIGHT = 842
CHART_LEFT, CHART_TOP, CELL_W, CELL_H = 56, 682, 30, 36
CHART_SIZE, CHART_BASELINE = 16, 12
SAMPLE_TOP, MARGIN = 760, 56
SMALL, LARGE, SMALL_LEAD, LARGE_LEAD = 10, 24, 14, 32
SMALL_SAMPLES = [
    "The quick brown fox jumps over the lazy dog. 0123456789",
    "AVATAR Wave Yacht To Ta Te fi fl ff ffi ffl -- --- ``quoted''",
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG! (1/2) [x] 3.14",
]
LARGE_SAMPLES = ["AVATAR Wave fi ffl", "The quick brown fox"]
INK = 128  # a pixel darker than this is a glyph's; boxes, grey slots and labels are lighter
STANDARD_FONT = "/usr/share/fonts/X11/Type1/NimbusRoman-Regular.pfb"


class Tfm:
    """The parts of a TFM file the proof uses, read here from the bytes."""

    def __init__(self, path):
        data = open(path, "rb").read()
        lf, lh, bc, ec, nw, nh, nd, ni, nl, nk, ne, np_ = struct.unpack(">12H", data[:24])
        words = struct.unpack(">%dI" % (len(data) // 4), data)
        at = 6 + lh
        self.design = words[7] / 2.0 ** 20
        self.bc, self.ec = bc, ec
        self.info = words[at:at + ec - bc + 1]
        at += ec - bc + 1
        signed = lambda w: w - (1 << 32) if w >= 1 << 31 else w
        self.widths = [signed(w) for w in words[at:at + nw]]
        at += nw
        self.heights = [signed(w) for w in words[at:at + nh]]
        at += nh
        self.depths = [signed(w) for w in words[at:at + nd]]
        at += nd + ni
        self.ligkern = words[at:at + nl]
        at += nl
        self.kerns = [signed(w) for w in words[at:at + nk]]
        at += nk + ne
        self.params = [signed(w) for w in words[at:at + np_]]
        first = self.ligkern[0] if self.ligkern else 0
        self.bchar = (first >> 16) & 0xFF if self.ligkern and first >> 24 == 255 else None

    def exists(self, c):
        return self.bc <= c <= self.ec and self.info[c - self.bc] >> 24 != 0

    def dims(self, c):
        w = self.info[c - self.bc]
        return (self.widths[w >> 24], self.heights[(w >> 20) & 15], self.depths[(w >> 16) & 15])

    def program(self, c):
        """The instructions of c as (next, op, remainder) until the one that stops."""
        w = self.info[c - self.bc]
        if (w >> 8) & 3 != 1:
            return []
        i = w & 0xFF
        skip, nxt, op, rem = self.instruction(i)
        if skip > 128:
            i = op * 256 + rem
        out = []
        while True:
            skip, nxt, op, rem = self.instruction(i)
            out.append((nxt, op, rem))
            if skip >= 128:
                return out
            i += skip + 1

    def instruction(self, i):
        w = self.ligkern[i]
        return w >> 24, (w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF


def set_word(tfm, codes):
    """The characters and kerns of a word: the LIG and KRN instructions that the converter
    writes (other operations, and a left boundary program, are not expected here)."""
    out, cur, rest = [], codes[0], list(codes[1:])
    while True:
        nxt = rest[0] if rest else tfm.bchar
        step = next(((op, rem) for n, op, rem in tfm.program(cur) if n == nxt), None) \
            if nxt is not None else None
        if step and step[0] >= 128:
            out += [("g", cur), ("k", tfm.kerns[(step[0] - 128) * 256 + step[1]])]
        elif step and step[0] == 0:
            cur = step[1]
            if rest:
                rest.pop(0)
                continue
            out.append(("g", cur))
            return out
        elif step:
            raise RuntimeError("ligature operation %d is not expected in these fonts" % step[0])
        else:
            out.append(("g", cur))
        if not rest:
            return out
        cur = rest.pop(0)


class Fonts:
    """TFM, VF, map line, encoding and FreeType face of each font, found in `work`."""

    def __init__(self, work, map_lines):
        self.work = work
        self.maps = {}
        for line in map_lines:
            words = line.split()
            files = re.findall(r"<\[?<?(\S+)", line)
            self.maps[words[0]] = (words[1], [f for f in files if f.endswith(".enc")],
                                   [f for f in files if not f.endswith(".enc")])
        dviread._find_tex_file = lambda name: os.path.join(
            work, name if isinstance(name, str) else name.decode())
        dviread._fontfile.cache_clear()
        self.tfms, self.vfs, self.faces, self.glyphs = {}, {}, {}, {}

    def tfm(self, name):
        if name not in self.tfms:
            self.tfms[name] = Tfm(os.path.join(self.work, name + ".tfm"))
        return self.tfms[name]

    def vf(self, name):
        if name not in self.vfs:
            path = os.path.join(self.work, name + ".vf")
            self.vfs[name] = dviread.Vf(path) if os.path.exists(path) else None
        return self.vfs[name]

    def face(self, name):
        """The FreeType face of a raw font and the glyph index of each of its codes."""
        if name in self.faces:
            return self.faces[name], self.glyphs[name]
        ps_name, encs, programs = self.maps[name]
        program = find_program(programs[0] if programs else ps_name + ".pfb", self.work)
        face = ft2font.FT2Font(program)
        if encs:
            names = read_encoding(os.path.join(self.work, encs[0]))
        elif program.endswith((".pfb", ".t1")):
            names = own_encoding(program)
        else:
            names = own_encoding(STANDARD_FONT)  # the converter codes by StandardEncoding
        glyphs = [face.get_name_index(n) if n else 0 for n in names]
        self.faces[name], self.glyphs[name] = face, glyphs
        return face, glyphs

    def place(self, name, code, x, y, size, out):
        """Appends (raw font, code, x, y, size) for character code at (x, y) in points."""
        vf = self.vf(name)
        if vf is None:
            out.append((name, code, x, y, size))
            return
        page = vf[code]
        for t in page.text:
            local = t.font.texname.decode()
            scale = t.font._scale / 2.0 ** 20  # FONTAT, relative to the design size
            self.place(local, t.glyph, x + t.x / 2.0 ** 20 * size, y - t.y / 2.0 ** 20 * size,
                       size * scale, out)


def find_program(name, work):
    for root in (work, "/usr/share/fonts/X11/Type1", "/usr/share/fonts/type1/urw-base35",
                 "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/opentype/linux-libertine"):
        if os.path.exists(os.path.join(root, name)):
            return os.path.join(root, name)
    raise FileNotFoundError(name)


def read_encoding(path):
    text = re.sub(r"%[^\n]*", "", open(path, encoding="latin-1").read())
    names = re.findall(r"/([^\s/\[\]{}()<>%]+)", text[text.index("["):text.index("]")])
    assert len(names) == 256, path
    return [None if n == ".notdef" else n for n in names]


def own_encoding(program):
    face = ft2font.FT2Font(program)
    face.select_charmap(int.from_bytes(b"ADOB", "big"))
    names = []
    for code in range(256):
        g = face.get_char_index(code)
        names.append(face.get_glyph_name(g) if g else None)
    return names


def chart_places(fonts, name):
    """(code, placed glyphs) of every slot with a character."""
    tfm = fonts.tfm(name)
    for code in range(256):
        if not tfm.exists(code):
            continue
        width = tfm.dims(code)[0] / 2.0 ** 20 * CHART_SIZE
        left = CHART_LEFT + (code % 16) * CELL_W
        foot = CHART_TOP - (code // 16 + 1) * CELL_H
        out = []
        fonts.place(name, code, left + (CELL_W - width) / 2, foot + CHART_BASELINE, CHART_SIZE,
                    out)
        yield code, out


def sample_places(fonts, name):
    """(line, placed glyphs) of every sample line."""
    tfm = fonts.tfm(name)
    y = SAMPLE_TOP
    lines = [(t, SMALL, SMALL_LEAD) for t in SMALL_SAMPLES]
    lines += [(t, LARGE, LARGE_LEAD) for t in LARGE_SAMPLES]
    for i, (text, size, lead) in enumerate(lines):
        if i == len(SMALL_SAMPLES):
            y -= LARGE_LEAD - SMALL_LEAD
        out, h = [], 0.0
        for word in text.split(" "):
            for kind, v in set_word(tfm, [ord(c) for c in word]):
                if kind == "k":
                    h += v / 2.0 ** 20 * size
                else:
                    fonts.place(name, v, MARGIN + h, y, size, out)
                    h += tfm.dims(v)[0] / 2.0 ** 20 * size
            h += tfm.params[1] / 2.0 ** 20 * size
        yield text, out
        y -= lead


def draw_expected(fonts, placed, canvas):
    for raw, code, x, y, size in placed:
        face, glyphs = fonts.face(raw)
        if glyphs[code] == 0:
            continue
        face.set_size(size, DPI)
        g = face.load_glyph(glyphs[code], flags=ft2font.LOAD_NO_HINTING)
        x0, y0, x1, y1 = (v / 64.0 for v in g.bbox)
        w, h = math.ceil(x1) - math.floor(x0) + 4, math.ceil(y1) - math.floor(y0) + 4
        image = ft2font.FT2Image(w, h)
        face.draw_glyph_to_bitmap(image, -math.floor(x0) + 1, 1, g)
        ink = np.asarray(image)
        top = int(round((PAGE_HEIGHT - y) * SCALE)) - math.ceil(y1) - 1
        left = int(round(x * SCALE)) + math.floor(x0) - 1
        region = canvas[max(top, 0):top + h, max(left, 0):left + w]
        cut = ink[max(-top, 0):max(-top, 0) + region.shape[0], max(-left, 0):max(-left, 0) + region.shape[1]]
        np.maximum(region, cut, out=region)


def dilate(mask):
    out = mask.copy()
    out[1:, :] |= mask[:-1, :]
    out[:-1, :] |= mask[1:, :]
    out[:, 1:] |= out[:, :-1].copy()
    out[:, :-1] |= out[:, 1:].copy()
    return out


def mismatch(expected, actual):
    """Ink of one not within a pixel of ink of the other, as a share of the expected ink."""
    e, a = expected > INK, actual > INK
    if not e.any():
        return 0.0 if not a.any() else 1.0
    bad = (e & ~dilate(a)).sum() + (a & ~dilate(e)).sum()
    return bad / e.sum()


def box(x0, y0, x1, y1):
    """Page points to pixel slices: (x0, y0) lower left, (x1, y1) upper right."""
    return (slice(int((PAGE_HEIGHT - y1) * SCALE), int((PAGE_HEIGHT - y0) * SCALE)),
            slice(int(x0 * SCALE), int(x1 * SCALE)))


def compare_pages(fonts, name, chart, samples, renderer, problems):
    size = chart.shape
    expected = np.zeros(size, dtype=np.uint8)
    places = list(chart_places(fonts, name))
    for _, placed in places:
        draw_expected(fonts, placed, expected)
    for code, _ in places:
        left = CHART_LEFT + (code % 16) * CELL_W
        foot = CHART_TOP - (code // 16 + 1) * CELL_H
        cell = box(left, foot, left + CELL_W, foot + CELL_H)
        m = mismatch(expected[cell], chart[cell])
        if m > 0.2:
            problems.append("%s, %s: chart slot %o differs from FreeType's glyph (%.0f%%)"
                            % (renderer, name, code, 100 * m))
    expected = np.zeros(size, dtype=np.uint8)
    for _, placed in sample_places(fonts, name):
        draw_expected(fonts, placed, expected)
    region = box(0, 0, 595, SAMPLE_TOP + 20)
    m = mismatch(expected[region], samples[region])
    if m > 0.05:
        problems.append("%s, %s: the sample lines differ from FreeType's glyphs (%.0f%%)"
                        % (renderer, name, 100 * m))


def read_pgm(path):
    """The ink of a binary PGM file: 0 white, 255 black."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        m = re.compile(rb"\s*(#[^\n]*\n|\S+)").match(data, at)
        at = m.end()
        if not m.group(1).startswith(b"#"):
            fields.append(m.group(1))
    width, height = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(data[at + 1:at + 1 + width * height], dtype=np.uint8)
    return 255 - pixels.reshape(height, width)


def run(cmd, cwd, env=None):
    r = subprocess.run(cmd, cwd=cwd, env=env, capture_output=True, text=True)
    return r.returncode, r.stdout, r.stderr


def render(pdf, work, problems):
    """Both renderings, page by page; complaints of the renderers go into problems."""
    pages = {}
    work = tempfile.mkdtemp(dir=work)
    code, out, err = run(["pdftoppm", "-r", str(DPI), "-gray", pdf, "pp"], work)
    if code != 0 or out or err:
        problems.append("pdftoppm: status %d: %s%s" % (code, out, err))
    pages["pdftoppm"] = sorted(f for f in os.listdir(work) if re.match(r"pp-\d+\.pgm$", f))
    code, out, err = run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw",
                          "-r%d" % DPI, "-dTextAlphaBits=4", "-sOutputFile=gs-%02d.pgm", pdf],
                         work)
    if code != 0 or out or err:
        problems.append("ghostscript: status %d: %s%s" % (code, out, err))
    pages["ghostscript"] = sorted(f for f in os.listdir(work) if re.match(r"gs-\d+\.pgm$", f))
    return {r: [read_pgm(os.path.join(work, f)) for f in files] for r, files in pages.items()}


def check_failures(metrix, work, env):
    """A TFM not found ends the run; a map line, encoding or font program not found gives
    warnings and a proof with boxes."""
    problems = []
    with open(os.path.join(work, "broken.map"), "w") as m:
        m.write("nrr1 NoSuchFont-Regular\n"
                "nrr2 NimbusRoman-Regular <nosuch.enc <NoSuchFont.pfb\n")
    for name in ("nrr1", "nrr2", "nrr3"):
        with open(os.path.join(work, name + ".tfm"), "wb") as t:
            t.write(open(os.path.join(work, "nrr.tfm"), "rb").read())
    cases = [
        (["nrr.tfm"], 0, ""),
        (["nosuch"], 1,
         "metrix: fatal: TFM file `nosuch.tfm' not found along the tfm path"
         " (`trove path tfm' shows it).\n"),
        (["nrr1", "nrr2", "nrr3"], 0,
         "warning: font program NoSuchFont-Regular.pfb of nrr1 not found; the proof shows its"
         " boxes only.\n"
         "warning: encoding file nosuch.enc of nrr2 not found along the PostScript header path.\n"
         "warning: font program NoSuchFont.pfb of nrr2 not found; the proof shows its boxes"
         " only.\n"
         "warning: no map line for nrr3 in the map files along TEXFONTMAPS (`trove path map').\n"),
    ]
    latin = open(os.path.join(work, "latin1.enc"), encoding="latin-1").read()
    with open(os.path.join(work, "lacking.enc"), "w", encoding="latin-1") as enc:
        enc.write(re.sub(r"/A(?=\s)", "/NoSuchGlyph", latin, count=1))
    with open(os.path.join(work, "broken.map"), "a") as m:
        m.write('nrr4 NimbusRoman-Regular " LackingEncoding ReEncodeFont " <lacking.enc\n')
    with open(os.path.join(work, "nrr4.tfm"), "wb") as t:
        t.write(open(os.path.join(work, "nrl1.tfm"), "rb").read())
    cases.append((["nrr4"], 0,
                  "warning: font program %s lacks the glyph NoSuchGlyph that nrr4 has characters"
                  " for; the chart marks its slot red.\n" % find_program("NimbusRoman-Regular.pfb", work)))
    # A lig/kern instruction naming a character the font lacks: TeX refuses the font.
    good = Tfm(os.path.join(work, "nrsc.tfm"))
    data = bytearray(open(os.path.join(work, "nrsc.tfm"), "rb").read())
    lh = struct.unpack(">H", data[2:4])[0]
    at = 6 + lh + (good.ec - good.bc + 1) + len(good.widths) + len(good.heights) + \
        len(good.depths) + struct.unpack(">H", data[14:16])[0]
    index = next(i for i, w in enumerate(good.ligkern) if w >> 24 <= 128)
    absent = next(c for c in range(256) if not good.exists(c) and c != good.bchar)
    data[4 * (at + index) + 1] = absent
    with open(os.path.join(work, "badlk.tfm"), "wb") as t:
        t.write(bytes(data))
    with open(os.path.join(work, "badlk.vf"), "wb") as v:
        v.write(open(os.path.join(work, "nrsc.vf"), "rb").read())
    cases.append((["badlk"], 0,
                  "warning: TFM file ./badlk.tfm has a lig/kern program TeX refuses (instruction"
                  " %d: next character %d missing); its characters are set without it.\n"
                  % (index, absent)))
    for names, status, message in cases:
        out = os.path.join(work, "broken.pdf")
        if os.path.exists(out):
            os.remove(out)
        code, stdout, err = run([metrix, "--proof", "broken.pdf"] + names, work, env)
        if (code, stdout, err) != (status, "", message):
            problems.append("metrix --proof %s: status %d, %r; wanted %d, %r"
                            % (" ".join(names), code, stdout + err, status, message))
        if os.path.exists(out) != (status == 0):
            problems.append("metrix --proof %s: the PDF file is %s" % (
                " ".join(names), "written" if status else "missing"))
        if status == 0:
            code, qout, _ = run(["qpdf", "--check", out], work)
            pages = render(out, work, problems)
            if code != 0 or any(len(p) != 2 * len(names) for p in pages.values()):
                problems.append("the proof of %s is no good PDF file" % " ".join(names))
    # A slanted and extended font is printed so: its chart glyphs at 16 pt through that matrix.
    code, out, err = run([metrix, "NimbusRoman-Regular", "-s", ".167", "-e", ".85", "nro"],
                         work, env)
    with open(os.path.join(work, "broken.map"), "a") as m:
        m.write(out)
    run([metrix, "--proof", "slanted.pdf", "nro"], work, env)
    content = b""
    for stream in re.findall(rb"stream\n(.*?)\nendstream",
                             open(os.path.join(work, "slanted.pdf"), "rb").read(), re.S):
        try:
            content += zlib.decompress(stream)
        except zlib.error:
            pass  # a font program's stream
    if not re.search(rb"/F0 1 Tf 13\.6 0 2\.672 16 [\d.]+ [\d.]+ Tm <41> Tj", content):
        problems.append("the chart of a slanted, extended font is not set through its matrix")
    # The slot of the missing glyph is red, the next one is not.
    run([metrix, "--proof", "red.pdf", "nrr4"], work, env)
    run(["pdftoppm", "-r", "72", "-f", "1", "-l", "1", "red.pdf", "red"], work)
    page = open(os.path.join(work, "red-1.ppm"), "rb").read()
    width, height = 595, 842
    rgb = np.frombuffer(page[-width * height * 3:], dtype=np.uint8).reshape(height, width, 3)
    for code, red in ((0o101, True), (0o102, False)):
        left = CHART_LEFT + (code % 16) * CELL_W
        foot = CHART_TOP - (code // 16 + 1) * CELL_H
        top = int(PAGE_HEIGHT - foot - CELL_H)  # at 72 dpi a pixel is a point
        cell = rgb[top:top + CELL_H, left:left + CELL_W].astype(int)
        reddish = ((cell[..., 0] > 200) & (cell[..., 1] < 210) & (cell[..., 2] < 210)).sum()
        if (reddish > 20) != red:
            problems.append("chart slot %o is %sred" % (code, "not " if red else ""))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--metrix", required=True)
    parser.add_argument("--enc", required=True, help="a Latin-1 encoding file")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="proof-check-")
    env = dict(os.environ, TEXFONTMAPS=work)
    with open(os.path.join(work, "latin1.enc"), "wb") as copy:
        copy.write(open(args.enc, "rb").read())
    conversions = [
        ["NimbusRoman-Regular", "nrr"],
        ["NimbusRoman-Regular", "-T", "latin1.enc", "nrl1"],
        ["NimbusRoman-Regular", "-V", "nrsc", "-F", "rnrsc"],
        ["DejaVuSans.ttf", "dvs"],
        ["LinLibertine_R.otf", "lib"],
    ]
    shown = ["nrr", "nrl1", "nrsc", "dvs", "lib", "libo"]
    _, usage, _ = run([args.metrix, "--help"], work, env)
    if re.search(r"^-f ", usage, re.M):
        conversions.append(["LinLibertine_R.otf", "-f", "smcp", "libsc"])
        shown.append("libsc")
    problems, map_lines = [], []
    for c in conversions:
        code, out, err = run([args.metrix] + c, work, env)
        if code != 0:
            sys.exit("metrix %s: status %d: %s" % (" ".join(c), code, err))
        map_lines += [l for l in out.splitlines() if l.strip()]
    # The OpenType file itself too, as a map line may name it (embedded as FontFile3).
    with open(os.path.join(work, "libo.tfm"), "wb") as t:
        t.write(open(os.path.join(work, "lib.tfm"), "rb").read())
    map_lines.append("libo LinLibertineO <LinLibertine_R.otf")
    open(os.path.join(work, "proof.map"), "w").write("\n".join(map_lines) + "\n")
    code, out, err = run([args.metrix, "--proof", "proof.pdf"] + shown, work, env)
    if code != 0 or out or err:
        sys.exit("metrix --proof: status %d: %s%s" % (code, out, err))
    pdf = os.path.join(work, "proof.pdf")
    code, out, err = run(["qpdf", "--check", pdf], work)
    if code != 0 or "No syntax or stream encoding errors" not in out:
        problems.append("qpdf --check: status %d: %s%s" % (code, out, err))
    fonts = Fonts(work, map_lines)
    for renderer, pages in render(pdf, work, problems).items():
        if len(pages) != 2 * len(shown):
            problems.append("%s: %d pages, not %d" % (renderer, len(pages), 2 * len(shown)))
            continue
        for i, name in enumerate(shown):
            compare_pages(fonts, name, pages[2 * i], pages[2 * i + 1], renderer, problems)
    for p in problems:
        print(p)
    if problems:
        print("(the files are kept in %s)" % work)
        return 1
    problems = check_failures(args.metrix, work, env)
    for p in problems:
        print(p)
    if problems:
        print("(the files are kept in %s)" % work)
        return 1
    print("%d proofs checked with pdftoppm and Ghostscript" % len(shown))
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
