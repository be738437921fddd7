#!/bin/sh
# Start-up cost: with the shared block already held by another process, a whole
# `trove var TEXMF` process may cost at most twice a `/bin/true` process.
# Usage: bench/startup.sh BUILD_DIR   (e.g. build/release; needs hyperfine for exact figures)
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
trove="$build/bin/trove"
holder="$build/bin/trove-block-holder"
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
  # Several short rounds, each timing both programs, judged on the median of the rounds'
  # ratios of medians: a busy machine's load moves between rounds more than within one.
  for round in 1 2 3 4 5; do
    hyperfine -N --warmup 50 --runs 400 --export-json "$work/round$round.json" \
      /bin/true "$trove var TEXMF" >/dev/null 2>&1
  done
  ratio=$(python3 -c 'import json,sys,statistics as st
rounds=[json.load(open(f))["results"] for f in sys.argv[1:]]
t=st.median(r[0]["median"] for r in rounds)
v=st.median(r[1]["median"] for r in rounds)
q=st.median(r[1]["median"]/r[0]["median"] for r in rounds)
print("true %.3f ms, trove var TEXMF %.3f ms (medians of 5 rounds of 400 runs), ratio %.2f" % (t*1e3, v*1e3, q))
print("%.2f" % q, file=sys.stderr)' "$work"/round*.json 2>"$work/ratio")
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
