#!/bin/sh
# The converter on a TrueType font file, as whole processes in the same run: `metrix
# DejaVuSans.ttf -v out` against fontTools merely loading the same font's hmtx, GPOS and GSUB
# tables, the runs of both interleaved. metrix runs twice: with the shared block held by
# another process (the usual case while any program of the library runs) and with none held,
# so that each run reads the configuration afresh. The held runs must be at least 10 times
# faster than fontTools.
# Usage: bench/metrix_font_file.sh BUILD_DIR   (needs python3-fonttools and fonts-dejavu-core,
# see scripts/deps/metrix.txt). Exits non-zero when the bound is missed.
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
holder="$build/bin/trove-block-holder"
work=$(mktemp -d)
export TROVE_SHM_NAME="metrix-bench-font-$$"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/block_holder.sh"
cleanup() { release_holders; rm -rf "$work"; }
trap cleanup EXIT INT TERM
hold 3 "$TROVE_SHM_NAME"
/usr/bin/python3 - "$build/bin/metrix" "$font" "$work" "$TROVE_SHM_NAME" <<'PY'
import os, subprocess, sys, time

metrix, font, work, block = sys.argv[1:5]
ROUNDS = 15
LOAD = ("from fontTools.ttLib import TTFont\n"
        "f = TTFont(%r)\n"
        "for tag in ('hmtx', 'GPOS', 'GSUB'):\n"
        "    f[tag]\n" % font)
commands = {
    "held": ([metrix, font, "-v", "out"], dict(os.environ)),
    "fresh": ([metrix, font, "-v", "out"], dict(os.environ, TROVE_SHM_NAME=block + "-fresh")),
    "fontTools": (["/usr/bin/python3", "-c", LOAD], dict(os.environ)),
}
best = {name: float("inf") for name in commands}
for _ in range(ROUNDS):
    for name, (cmd, env) in commands.items():
        start = time.perf_counter()
        subprocess.run(cmd, cwd=work, env=env, check=True, stdout=subprocess.DEVNULL)
        best[name] = min(best[name], time.perf_counter() - start)
ratio = best["fontTools"] / best["held"]
print("metrix %s -v out: %.1f ms with the block held, %.1f ms without; fontTools loading hmtx, "
      "GPOS, GSUB: %.1f ms; %.1f (%.1f) times faster"
      % (os.path.basename(font), best["held"] * 1e3, best["fresh"] * 1e3,
         best["fontTools"] * 1e3, ratio, best["fontTools"] / best["fresh"]))
if ratio < 10:
    print("FAIL: not 10 times faster")
    sys.exit(1)
PY
