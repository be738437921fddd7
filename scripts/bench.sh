#!/bin/sh
# Runs every benchmark against a build: the whole-process comparisons bench/*.sh, each given
# the build directory, and the Google Benchmark programs the build put in BUILD_DIR/bench.
# Usage: scripts/bench.sh BUILD_DIR   (make bench uses build/release)
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
failed=0
for script in "$here"/bench/*.sh; do
  [ -f "$script" ] || continue
  echo "== $(basename "$script")"
  "$script" "$build" || failed=1
done
for program in "$build"/bench/*_bench; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" || failed=1
done
exit $failed
