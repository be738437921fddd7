#!/bin/sh
# The Win32 build's timings under Wine: 10,000 lookups in a held 250,000-entry table, and a
# 3 MiB download through the system Internet library (WinINet) from lighttpd on 127.0.0.1.
# Best of RUNS runs each. Builds what it needs in build/win32 (after `make check-win32`).
# Usage: bench/wine.sh [RUNS]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
build=$root/build/win32
[ -f "$build/CMakeCache.txt" ] || { echo "wine.sh: run make check-win32 first" >&2; exit 2; }
cmake "$build" -DTROVE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target trove_lookup_timing trove_tool >/dev/null
export WINEPREFIX="$root/build/wine-prefix" WINEDEBUG=-all
wine=/usr/lib/wine/wine64
work=$(mktemp -d "${TMPDIR:-/tmp}/wine-bench.XXXXXX")
servers="$root/scripts/services/real-servers.sh"
export TROVE_SERVICES_DIR="$work"
trap '"$servers" stop >/dev/null 2>&1; rm -rf "$work"' EXIT INT TERM
eval "$("$servers" start)"
export TROVE_SHM_NAME="wine_bench_$$"

echo "lookups (best of $runs):"
best=
i=0
while [ $i -lt "$runs" ]; do
  line=$("$wine" "$build/bench/lookup-timing.exe" 250000 10000 | tr -d '\r')
  ms=$(echo "$line" | sed 's/.*: \([0-9.]*\) ms.*/\1/')
  if [ -z "$best" ] || awk "BEGIN { exit !($ms < $best) }"; then best=$ms; kept=$line; fi
  i=$((i + 1))
done
echo "  $kept"

now() { date +%s%N; }
url="http://127.0.0.1:$TROVE_TEST_WEB_PORT/files/big.bin"
best=
i=0
while [ $i -lt "$runs" ]; do
  rm -f "$work/out.bin"
  t0=$(now)
  "$wine" "$build/bin/trove.exe" get --method inet "$url" "Z:$work/out.bin" >/dev/null
  t1=$(now)
  cmp -s "$work/out.bin" "$work/real-servers/www/files/big.bin" ||
    { echo "wine.sh: the download fetched wrong data" >&2; exit 1; }
  t=$(( (t1 - t0) / 1000000 ))
  if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  i=$((i + 1))
done
echo "3 MiB through WinINet under Wine (best of $runs): $best ms"
