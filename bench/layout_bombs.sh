#!/bin/sh
# The layout-table bombs of a hostile font file converted whole (metrix FONT -v out): the
# wall-clock time and peak memory of each run, from /usr/bin/time -v. A run may take at most
# 2 s and 256 MB (the class pairs of every glyph with every glyph took 12.7 s and 6.2 GB, the
# coverage ranges 4.2 GB, before only the glyphs that can reach an output were paired and
# ranges had to come in order).
# Usage: bench/layout_bombs.sh BUILD_DIR (needs python3-fonttools). Exits non-zero when a
# bound is missed.
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
export TROVE_SHM_NAME="metrix-bombs-bench-$$"
/usr/bin/python3 "$here/layout_bombs.py" "$work"
failed=0
for bomb in kern_bomb coverage_bomb; do
  size=$(wc -c <"$work/$bomb.ttf")
  (cd "$work" && /usr/bin/time -v "$build/bin/metrix" "$bomb.ttf" -v out >/dev/null \
     2>"$bomb.time") || true
  seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/$bomb.time")
  kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$bomb.time")
  status=$(sed -n 's/.*Exit status: //p' "$work/$bomb.time")
  echo "$bomb ($size bytes): $seconds, peak $((kb / 1024)) MB, exit status $status"
  /usr/bin/python3 -c "
import sys
m, s = sys.argv[1].split(':')
sys.exit(0 if float(m) * 60 + float(s) <= 2 and int(sys.argv[2]) <= 256 * 1024 else 1)" \
    "$seconds" "$kb" || { echo "  over the bound of 2 s and 256 MB"; failed=1; }
done
exit $failed
