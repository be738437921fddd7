#!/bin/sh
# Start-up cost: with the shared block already held by another process, a whole
# `trove var TEXMF` process may cost at most twice a `/bin/true` process.
# Usage: bench/startup.sh BUILD_DIR   (e.g. build/release; needs hyperfine for exact figures)
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
trove="$build/bin/trove"
holder="$build/bench/trove_hold_block"
[ -x "$trove" ] && [ -x "$holder" ] || { echo "$0: build $build first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/trove-startup.XXXXXX")
export TROVE_SHM_NAME="trove-bench-startup-$$"
# TEXMF comes from the shared table, filled by the holder from the example texmf.cnf.
export TEXMFCNF="$here/../examples/texmf/forge"
mkfifo "$work/hold"
"$holder" <"$work/hold" >"$work/ready" &
holder_pid=$!
exec 3>"$work/hold"
cleanup() { exec 3>&-; wait "$holder_pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT INT TERM
tries=0
until [ -s "$work/ready" ]; do
  tries=$((tries + 1))
  [ $tries -le 100 ] || { echo "$0: the holder did not start" >&2; exit 1; }
  sleep 0.05
done
"$trove" var TEXMF >/dev/null

if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 100 --runs 2000 --export-json "$work/times.json" \
    /bin/true "$trove var TEXMF" >&2
  # Judged on medians: a busy machine's outliers move the means more than the costs do.
  ratio=$(python3 -c 'import json,sys
r=json.load(open(sys.argv[1]))["results"]
t,v=r[0]["median"],r[1]["median"]
m=r[1]["mean"]/r[0]["mean"]
print("median: true %.3f ms, trove var TEXMF %.3f ms, ratio %.2f; mean ratio %.2f" % (t*1e3, v*1e3, v/t, m))
print("%.2f" % (v/t), file=sys.stderr)' "$work/times.json" 2>"$work/ratio")
else
  runs=2000
  time_of() {
    start=$(date +%s%N)
    i=0
    while [ $i -lt $runs ]; do "$@" >/dev/null; i=$((i + 1)); done
    echo $(( $(date +%s%N) - start ))
  }
  t=$(time_of /bin/true)
  v=$(time_of "$trove" var TEXMF)
  ratio=$(awk -v t="$t" -v v="$v" -v n=$runs 'BEGIN {
    printf "true %.3f ms, trove var TEXMF %.3f ms, ratio %.2f (shell loop; install hyperfine)\n",
      t / n / 1e6, v / n / 1e6, v / t }')
  awk -v t="$t" -v v="$v" 'BEGIN { printf "%.2f\n", v / t }' >"$work/ratio"
fi
echo "startup: $ratio"
awk '{ exit !($1 <= 2.0) }' "$work/ratio" || { echo "startup: more than 2x /bin/true" >&2; exit 1; }
