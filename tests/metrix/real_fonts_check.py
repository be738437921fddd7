#!/usr/bin/python3
"""Converts every AFM file of a directory with several option sets and checks the results.

Each TFM file is read back with matplotlib's TFM reader: its widths must equal the AFM's
(transformed by -e) within TFM precision, and its heights and depths must stand for the AFM's
values, merged only into ordered, non-overlapping groups. Each VPL file must be a balanced
property list in which every code that the LIGTABLE names is a character of the file (or the
boundary character), no code is labelled twice, and every code a MAP sets is a character of
the TFM file. With -F, the
virtual font's TFM and VF files are read with matplotlib's readers and must say what the VPL
file says: widths to the fix_word, the packets' glyphs, fonts and positions, and heights and
depths within the merging of the tables.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

from matplotlib import dviread
from matplotlib.dviread import Tfm, Vf

from urw_afm_runs import check_every_afm

PRECISION = 1000.0 / (1 << 20)  # one fix_word step in AFM units
OPTION_SETS = [
    [],
    ["-v", "out"],
    ["-V", "out"],
    ["-T", "metrix-out-latin1.enc"],
    ["-p", "metrix-out-latin1.enc", "-t", "metrix-out-ligkern.enc", "-v", "out"],
    ["-e", "1.2", "-s", ".167", "-v", "out"],
    ["-V", "out", "-F"],
    ["-v", "out", "-F"],
    ["-T", "metrix-out-latin1.enc", "-v", "out", "-F"],
    ["-p", "metrix-out-latin1.enc", "-t", "metrix-out-ligkern.enc", "-e", "1.1", "-s", ".2",
     "-V", "out", "-F"],
]


def single(text):
    return struct.unpack("f", struct.pack("f", float(text)))[0]


def round_away(v):
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)


def read_afm(path):
    """The C lines of an AFM file: (code, name, width, lly, ury) in file order."""
    chars = []
    with open(path, "rb") as f:
        for raw in f:
            line = raw.decode("latin-1")
            if not line.startswith("C "):
                continue
            fields = dict()
            for part in line.split(";"):
                words = part.split()
                if words:
                    fields[words[0]] = words[1:]
            box = [int(v) for v in fields["B"]]
            chars.append((int(fields["C"][0]), fields["N"][0], int(fields["WX"][0]), box[1], box[3]))
    return chars


def read_vector(path):
    with open(path) as f:
        text = re.sub(r"%[^\n]*", "", f.read())
    names = re.findall(r"/([^\s/\[\]]+)", text)
    return names[1:257]


def raw_font(chars, options, enc_dir):
    """Raw code to (width, depth, height) as the TFM file must describe it."""
    efactor = single(options[options.index("-e") + 1]) if "-e" in options else 1.0
    by_name = {}
    by_code = {}
    for code, name, wx, lly, ury in chars:
        metrics = (round_away(wx * efactor), -min(lly, 0), max(ury, 0))
        by_name[name] = metrics
        if 0 <= code < 256:
            by_code[code] = metrics
    ps = None
    for flag in ("-p", "-T"):
        if flag in options:
            ps = options[options.index(flag) + 1]
    if ps is None:
        return by_code
    vector = read_vector(os.path.join(enc_dir, ps))
    return {i: by_name[n] for i, n in enumerate(vector) if n in by_name and n != ".notdef"}


def check_tfm_layout(path):
    data = open(path, "rb").read()
    counts = struct.unpack(">12H", data[:24])
    lf, lh, bc, ec = counts[:4]
    if lf * 4 != len(data):
        return "length word %d for %d bytes" % (lf, len(data))
    if 6 + lh + (ec - bc + 1) + sum(counts[4:]) != lf:
        return "counts do not add up"
    if counts[5] > 16 or counts[6] > 16 or counts[7] > 64:
        return "height, depth or italic table too large"
    return None


def check_merged(kind, tfm_values, expected, errors):
    groups = {}
    for code, value in tfm_values.items():
        groups.setdefault(value, []).append(expected[code])
    ranges = sorted((v, min(g), max(g)) for v, g in groups.items())
    for value, low, high in ranges:
        units = value * 1000.0 / (1 << 20)
        if not (low - PRECISION <= units <= high + PRECISION):
            errors.append("%s %.3f stands for %d..%d" % (kind, units, low, high))
    for (_, _, high), (_, low, _) in zip(ranges, ranges[1:]):
        if high >= low:
            errors.append("%s groups overlap" % kind)


def check_tfm(path, raw, errors):
    layout = check_tfm_layout(path)
    if layout:
        errors.append(layout)
        return
    tfm = Tfm(path)
    present = {c: raw[c] for c in raw}
    if set(present) - set(tfm.width):
        errors.append("codes missing from the TFM file: %s" % sorted(set(present) - set(tfm.width)))
        return
    for code, (width, _, _) in present.items():
        units = tfm.width[code] * 1000.0 / (1 << 20)
        if abs(units - width) > PRECISION:
            errors.append("width of %d is %.4f, not %d" % (code, units, width))
    for code in set(tfm.width) - set(present):
        if tfm.width[code] or tfm.height[code] or tfm.depth[code]:
            errors.append("code %d is not in the raw font but has dimensions" % code)
    check_merged("depth", {c: tfm.depth[c] for c in present}, {c: present[c][1] for c in present}, errors)
    check_merged("height", {c: tfm.height[c] for c in present}, {c: present[c][2] for c in present}, errors)


def code_of(text):
    kind, value = text.split(" ", 1)
    return ord(value) if kind == "C" else int(value, 8)


CODE = r"(C \S|O [0-7]+)"


def check_vpl(path, raw_codes, errors):
    text = open(path, encoding="latin-1").read()
    depth = 0
    for ch in text:
        depth += 1 if ch == "(" else -1 if ch == ")" else 0
        if depth < 0:
            break
    if depth != 0:
        errors.append("unbalanced parentheses")
        return
    chars = {code_of(m) for m in re.findall(r"^\(CHARACTER " + CODE, text, re.M)}
    boundary = re.search(r"^\(BOUNDARYCHAR O ([0-7]+)\)", text, re.M)
    allowed = chars | ({int(boundary.group(1), 8)} if boundary else set())
    labels = [code_of(m) for m in re.findall(r"\(LABEL " + CODE, text)]
    twice = sorted({c for c in labels if labels.count(c) > 1})
    if twice:
        errors.append("codes labelled twice in the LIGTABLE: %s" % twice)
    for m in re.findall(r"\((?:LABEL|KRN) " + CODE, text):
        if code_of(m) not in chars:
            errors.append("LIGTABLE names missing code %s" % m)
    for succ, target in re.findall(r"\(/?LIG/?>{0,2} " + CODE + r" O ([0-7]+)\)", text):
        if code_of(succ) not in allowed or int(target, 8) not in chars:
            errors.append("ligature names missing code %s / %s" % (succ, target))
    for m in re.findall(r"\(SETCHAR O ([0-7]+)\)", text):
        if int(m, 8) not in raw_codes:
            errors.append("MAP sets code %s that the TFM file lacks" % m)
    if not chars:
        errors.append("no characters")


def fix(printed):
    """A printed VPL value in design units (1000 per design size) as a fix_word."""
    v = float(printed) * (1 << 20) / 1000.0
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)


def vpl_characters(text):
    """Code to (width, height, depth, packet) from the VPL file, and MAPFONT number to scale.

    A packet is the list of (h, v, font, code) its SETCHARs place, positions still without
    the widths of the glyphs set before (added later from the raw TFM file).
    """
    fonts = {}
    for number, body in re.findall(r"^\(MAPFONT D (\d+)\n(.*?)^   \)", text, re.M | re.S):
        at = re.search(r"\(FONTAT D (\d+)\)", body)
        fonts[int(number)] = fix(at.group(1)) if at else 1 << 20
    chars = {}
    for head, body in re.findall(r"^\(CHARACTER " + CODE + r"[^\n]*\n(.*?)^   \)\n", text,
                                 re.M | re.S):
        dims = dict((k, fix(v)) for k, v in re.findall(r"\(CHAR(WD|HT|DP|IC) R ([-0-9.]+)\)", body))
        steps = re.findall(r"\((SELECTFONT|SETCHAR|MOVERIGHT|MOVEUP) [DRO] ([-0-9.]+)\)", body)
        if "(MAP" not in body:
            steps = [("SETCHAR", "%o" % code_of(head))]
        chars[code_of(head)] = (dims.get("WD", 0), dims.get("HT", 0), dims.get("DP", 0), steps)
    return chars, fonts


def expected_glyphs(steps, fonts, raw_widths):
    """The (h, v, font scale, code) of each glyph a packet sets, as the DVI commands place it."""
    h = v = 0
    scale = fonts[0]
    glyphs = []
    for command, value in steps:
        if command == "SELECTFONT":
            scale = fonts[int(value)]
        elif command == "SETCHAR":
            code = int(value, 8)
            glyphs.append((h, v, scale, code))
            h += (raw_widths.get(code, 0) * scale) >> 20
        elif command == "MOVERIGHT":
            h += fix(value)
        else:
            v -= fix(value)
    return glyphs


def check_packets(vf, chars, fonts, raw_tfm, raw_name, errors):
    for code, (width, _, _, steps) in chars.items():
        try:
            page = vf[code]
        except KeyError:
            errors.append("no packet for code %d" % code)
            continue
        if page.width != width:
            errors.append("packet width of %d is %d, not %d" % (code, page.width, width))
        want = expected_glyphs(steps, fonts, raw_tfm.width)
        got = page.text
        if len(got) != len(want):
            errors.append("packet of %d sets %d glyphs, not %d" % (code, len(got), len(want)))
            continue
        for t, (h, v, scale, glyph) in zip(got, want):
            if t.glyph != glyph or t.font.texname.decode() != raw_name:
                errors.append("packet of %d sets %s %d, not %d" % (code, t.font.texname, t.glyph,
                                                                  glyph))
            elif abs(t.x - h) > 2 or abs(t.y - v) > 2:
                errors.append("packet of %d places %d at %d,%d, not %d,%d" % (code, glyph, t.x,
                                                                             t.y, h, v))
            elif abs(t.width - ((raw_tfm.width[glyph] * scale) >> 20)) > 1:
                errors.append("packet of %d sets %d at the wrong scale" % (code, glyph))


def check_virtual_font(work, raw_name, errors):
    """The VF file out.vf and its TFM file out.tfm against out.vpl."""
    text = open(os.path.join(work, "out.vpl"), encoding="latin-1").read()
    chars, fonts = vpl_characters(text)
    layout = check_tfm_layout(os.path.join(work, "out.tfm"))
    if layout:
        errors.append("virtual font tfm: " + layout)
        return
    tfm = Tfm(os.path.join(work, "out.tfm"))
    if set(chars) - set(tfm.width):
        errors.append("virtual font tfm lacks codes %s" % sorted(set(chars) - set(tfm.width)))
        return
    for code in set(tfm.width) - set(chars):
        if tfm.width[code] or tfm.height[code] or tfm.depth[code]:
            errors.append("code %d is not in the virtual font but has dimensions" % code)
    for code, (width, _, _, _) in chars.items():
        if tfm.width[code] != width:
            errors.append("virtual font width of %d is %d, not %d" % (code, tfm.width[code],
                                                                     width))
    units = lambda v: v * 1000.0 / (1 << 20)
    check_merged("vf height", {c: tfm.height[c] for c in chars},
                 {c: units(chars[c][1]) for c in chars}, errors)
    check_merged("vf depth", {c: tfm.depth[c] for c in chars},
                 {c: units(chars[c][2]) for c in chars}, errors)
    # The fonts the VF file names are found in the conversion's directory, nowhere else.
    dviread._find_tex_file = lambda name: os.path.join(work, name if isinstance(name, str)
                                                       else name.decode())
    dviread._fontfile.cache_clear()
    try:
        vf = Vf(os.path.join(work, "out.vf"))
        raw_tfm = Tfm(os.path.join(work, raw_name + ".tfm"))
    except ValueError as e:  # among others, a checksum that disagrees with the raw TFM file
        errors.append("vf: %s" % e)
        return
    check_packets(vf, chars, fonts, raw_tfm, raw_name, errors)


def convert(args, afm, options, work):
    env = dict(os.environ, AFMFONTS=args.afm_dir, TEXPSHEADERS=args.enc_dir,
               TROVE_SHM_NAME="metrix-real-%d" % os.getpid())
    run = subprocess.run([args.metrix, afm] + options, cwd=work, env=env, capture_output=True,
                         timeout=60)
    return run.returncode, run.stderr.decode("latin-1")


def check_one(args, afm, options):
    errors = []
    base = os.path.splitext(afm)[0]
    with tempfile.TemporaryDirectory() as work:
        status, err = convert(args, afm, options, work)
        if status != 0:
            return ["exit %d: %s" % (status, err.strip())]
        raw = raw_font(read_afm(os.path.join(args.afm_dir, afm)), options, args.enc_dir)
        check_tfm(os.path.join(work, base + ".tfm"), raw, errors)
        if "-v" in options or "-V" in options:
            check_vpl(os.path.join(work, "out.vpl"), set(raw), errors)
        if "-F" in options:
            check_virtual_font(work, base, errors)
    return errors


if __name__ == "__main__":
    sys.exit(check_every_afm(OPTION_SETS, check_one))
