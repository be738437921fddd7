#!/bin/sh
# Start-up cost of whole processes against a `/bin/true` process, in the same rounds:
#  - `trove var TEXMF` with no process holding the shared block, so that the run creates it,
#    reads texmf.cnf and removes the block at its end: at most 3 times /bin/true;
#  - `metrix --version`, which needs no table and so makes no block: at most 2 times;
#  - `trove var TEXMF` while another process holds the block: at most 2 times.
# Usage: bench/startup.sh BUILD_DIR   (e.g. build/release; needs hyperfine for exact figures)
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
trove="$build/bin/trove"
metrix="$build/bin/metrix"
holder="$build/bin/trove-block-holder"
[ -x "$trove" ] && [ -x "$metrix" ] && [ -x "$holder" ] || { echo "$0: build $build first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/trove-startup.XXXXXX")
held_name="trove-bench-startup-held-$$"
alone_name="trove-bench-startup-alone-$$"
# TEXMF comes from the shared table, filled from the example texmf.cnf. The holder keeps a
# block of one name; the runs without a holder use another, which nothing holds.
export TEXMFCNF="$here/../examples/texmf/forge"
. "$here/block_holder.sh"
cleanup() { release_holders; rm -rf "$work"; }
trap cleanup EXIT INT TERM
hold 3 "$held_name"
[ -n "$(TROVE_SHM_NAME=$alone_name "$trove" var TEXMF)" ] ||
  { echo "$0: trove var TEXMF gives nothing" >&2; exit 1; }

if ! command -v hyperfine >/dev/null; then
  echo "$0: needs hyperfine (scripts/deps lists it)" >&2
  exit 2
fi
# Several short rounds, each timing /bin/true beside every case, judged on the median of the
# rounds' ratios of medians: a busy machine's load moves between rounds more than within one.
time_case() {  # time_case CASE BLOCK_NAME COMMAND
  TROVE_SHM_NAME=$2 hyperfine -N --warmup 50 --runs 300 \
    --export-json "$work/$1.round$round.json" /bin/true "$3" >/dev/null 2>&1
}
for round in 1 2 3 4 5; do
  time_case alone "$alone_name" "$trove var TEXMF"
  time_case version "$alone_name" "$metrix --version"
  time_case held "$held_name" "$trove var TEXMF"
done
python3 - "$work" <<'PY'
import glob, json, statistics as st, sys
cases = [("alone", "trove var TEXMF, no holder", 3.0), ("version", "metrix --version", 2.0),
         ("held", "trove var TEXMF, block held", 2.0)]
ok = True
for case, name, limit in cases:
    rounds = [json.load(open(f))["results"] for f in sorted(glob.glob(sys.argv[1] + "/" + case + ".round*.json"))]
    base = st.median(r[0]["median"] for r in rounds)
    t = st.median(r[1]["median"] for r in rounds)
    q = st.median(r[1]["median"] / r[0]["median"] for r in rounds)
    verdict = "ok" if q <= limit else "FAIL"
    print("startup: %-28s %.3f ms against /bin/true %.3f ms, ratio %.2f (limit %.1f) %s"
          % (name, t * 1e3, base * 1e3, q, limit, verdict))
    ok = ok and q <= limit
sys.exit(0 if ok else 1)
PY
