#!/bin/sh
# The converter on a CFF-flavoured OpenType font, Type 1 program included, as whole processes
# timed by hyperfine in the same run: `metrix LinLibertine_R.otf -f smcp -v out` against
# fontTools merely loading the same font's CFF, GSUB and GPOS tables (decompiled, as a reader
# of them must). metrix runs with the shared block held by another process, the usual case.
# Where this build's metrix has no -f (GSUB features), it runs without it and says so. The
# metrix runs must be at least 10 times faster.
# Usage: bench/metrix_cff.sh BUILD_DIR   (needs hyperfine, python3-fonttools and
# fonts-linuxlibertine, see scripts/deps/bench.txt and type1.txt). Exits non-zero when the
# bound is missed.
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
# The font is found along OPENTYPEFONTS, so that the outputs land in the working directory.
fonts=/usr/share/fonts/opentype/linux-libertine
font=LinLibertine_R.otf
export OPENTYPEFONTS="$fonts"
holder="$build/bin/trove-block-holder"
work=$(mktemp -d)
export TROVE_SHM_NAME="metrix-bench-cff-$$"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/block_holder.sh"
cleanup() { release_holders; rm -rf "$work"; }
trap cleanup EXIT INT TERM
command -v hyperfine >/dev/null || { echo "$0: needs hyperfine (scripts/deps lists it)" >&2; exit 2; }
hold 3 "$TROVE_SHM_NAME"
cd "$work"
features="-f smcp"
if ! "$build/bin/metrix" "$font" $features -v out >/dev/null 2>err || [ -s err ]; then
  echo "metrix_cff: this metrix has no -f; measured without it"
  features=""
fi
"$build/bin/metrix" "$font" $features -v out >/dev/null
ls ./*.pfb >/dev/null  # the Type 1 program is written
cat >load.py <<PY
from fontTools.ttLib import TTFont
f = TTFont("$fonts/$font")
f["CFF "].cff[0].CharStrings
f["GSUB"].table
f["GPOS"].table
PY
hyperfine -N --warmup 3 --runs 30 --export-json times.json \
  "$build/bin/metrix $font $features -v out" "/usr/bin/python3 load.py" >/dev/null 2>&1
/usr/bin/python3 - times.json "$features" <<'PY'
import json, sys
metrix, fonttools = json.load(open(sys.argv[1]))["results"]
ratio = fonttools["median"] / metrix["median"]
print("metrix LinLibertine_R.otf %s-v out (PFB included): %.1f ms; fontTools loading CFF, GSUB, "
      "GPOS: %.1f ms (medians); %.1f times faster"
      % (sys.argv[2] + " " if sys.argv[2] else "", metrix["median"] * 1e3,
         fonttools["median"] * 1e3, ratio))
if ratio < 10:
    print("FAIL: not 10 times faster")
    sys.exit(1)
PY
