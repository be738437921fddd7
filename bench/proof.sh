#!/bin/sh
# The proof of a font of 256 characters as a whole process: Nimbus Roman re-encoded with an
# encoding of 256 of its glyphs, written as a virtual font with -V -F (so the proof follows
# VF packets, the lig/kern program and two raw font sizes), and proofed with its Type 1
# program embedded; and the same for DejaVu Sans (its 700 KB TrueType file embedded). Best
# of 15 runs each; the goal is under 100 ms.
# Usage: bench/proof.sh BUILD_DIR. Exits non-zero when the goal is missed.
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
export TROVE_SHM_NAME="proof-bench-$$" TEXFONTMAPS="$work"
/usr/bin/python3 - "$build/bin/metrix" "$work" <<'PY'
import os, subprocess, sys, time

metrix, work = sys.argv[1], sys.argv[2]
afm = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.afm"
names = [l.split(";")[2].split()[1] for l in open(afm, encoding="latin-1") if l.startswith("C ")]
with open(os.path.join(work, "all256.enc"), "w") as enc:
    enc.write("/BenchEncoding [\n" + "\n".join("/" + n for n in names[:256]) + "\n] def\n")
lines = []
for args in (["NimbusRoman-Regular", "-T", "all256.enc", "-V", "nr256", "-F", "rnr256"],
             ["DejaVuSans.ttf", "-T", "all256.enc", "dv256"]):
    out = subprocess.run([metrix] + args, cwd=work, check=True, capture_output=True, text=True)
    lines.append(out.stdout)
open(os.path.join(work, "bench.map"), "w").write("".join(lines))
failed = False
for font in ("nr256", "dv256"):
    cmd = [metrix, "--proof", "out.pdf", font]
    best = float("inf")
    for _ in range(15):
        start = time.perf_counter()
        subprocess.run(cmd, cwd=work, check=True, stderr=subprocess.DEVNULL)
        best = min(best, time.perf_counter() - start)
    size = os.path.getsize(os.path.join(work, "out.pdf"))
    print("proof of %s (256 codes): %.1f ms, %d bytes (goal: under 100 ms)" % (font, best * 1e3, size))
    failed |= best > 0.100
sys.exit(1 if failed else 0)
PY
