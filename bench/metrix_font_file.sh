#!/bin/sh
# The converter on a TrueType font file, as whole processes in the same run: `metrix
# DejaVuSans.ttf -v out` must be at least 10 times faster than fontTools merely loading the
# same font's hmtx, GPOS and GSUB tables.
# Usage: bench/metrix_font_file.sh BUILD_DIR   (needs python3-fonttools and fonts-dejavu-core,
# see scripts/deps/metrix.txt). Exits non-zero when the bound is missed.
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
export TROVE_SHM_NAME="metrix-bench-$$"
/usr/bin/python3 - "$build/bin/metrix" "$font" "$work" <<'PY'
import subprocess, sys, time

metrix, font, work = sys.argv[1:4]
RUNS = 9
LOAD = ("from fontTools.ttLib import TTFont\n"
        "f = TTFont(%r)\n"
        "for tag in ('hmtx', 'GPOS', 'GSUB'):\n"
        "    f[tag]\n" % font)


def best(cmd):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run(cmd, cwd=work, check=True, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return min(times)


ours = best([metrix, font, "-v", "out"])
theirs = best(["/usr/bin/python3", "-c", LOAD])
print("metrix %s -v out: %.1f ms; fontTools loading hmtx, GPOS, GSUB: %.1f ms; %.1f times faster"
      % (font.rsplit("/", 1)[-1], ours * 1e3, theirs * 1e3, theirs / ours))
if theirs / ours < 10:
    print("FAIL: not 10 times faster")
    sys.exit(1)
PY
