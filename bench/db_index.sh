#!/bin/sh
# The ls-R index and the first load, whole processes in the same run:
#  - cold trove find NAME (a new block, no holder) answered from a valid index, at 250,000
#    and 1,000,000 entries, against /bin/true: at most 1.5 times;
#  - the first load without an index (TROVE_INDEX=0: the ls-R read into the block) at
#    250,000 entries: at most 20 ms, or at most 0.15 of a Python dict loader of the same file;
#    the first load that writes the index into the cache is reported beside it;
#  - that first load from 62,500 to 1,000,000 entries: nanoseconds per entry beyond a run with
#    an empty database, at most 70 and about the same at every size (linear).
# Usage: bench/db_index.sh BUILD_DIR   (needs hyperfine, python3; PYTHON picks the Python)
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
trove="$build/bin/trove"
python=${PYTHON:-python3}
for p in hyperfine "$python"; do
  command -v "$p" >/dev/null || { echo "$0: needs $p" >&2; exit 2; }
done
[ -x "$trove" ] || { echo "$0: build $build first" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/trove-index-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export XDG_CACHE_HOME="$work/cache" TROVE_SHM_NAME="trove-bench-index-$$"
median() { "$python" -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]; print(" ".join("%.6f" % x["median"] for x in r))' "$1"; }
failed=0

# tree N: an ls-R of N entries under $work/tN, its configuration, and the file looked up.
tree() {
  dir="$work/t$1"
  mkdir -p "$dir/fonts/d000/s00000" "$work/cnf$1"
  "$python" "$here/db_tree.py" --ls-r "$dir/ls-R" "$1"
  touch "$dir/fonts/d000/s00000/f0_42.tfm"
  printf 'TEXMFDBS = %s\nTFMFONTS = %s//\n' "$dir" "$dir" >"$work/cnf$1/texmf.cnf"
}
name=f0_42.tfm

for n in 250000 1000000; do
  tree $n
  found=$(TEXMFCNF="$work/cnf$n" "$trove" find $name)  # writes the index into the cache
  [ "$found" = "$work/t$n/fonts/d000/s00000/$name" ] || { echo "$n entries: wrong answer: $found" >&2; failed=1; }
  TEXMFCNF="$work/cnf$n" "$trove" status | grep "ls-R: index" | sed 's/^/ /'
  TEXMFCNF="$work/cnf$n" hyperfine -N --warmup 20 --runs 300 --export-json "$work/cold$n.json" \
    "$trove find $name" "/bin/true" >/dev/null 2>&1
  set -- $(median "$work/cold$n.json")
  awk -v n=$n -v a="$1" -v b="$2" 'BEGIN {
    printf "cold find with an index, %d entries: %.2f ms against /bin/true %.2f ms, ratio %.2f (limit 1.50)\n", n, a*1e3, b*1e3, a/b
    exit !(a / b <= 1.5) }' || failed=1
done

export TROVE_INDEX=0
TEXMFCNF="$work/cnf250000" hyperfine -N --warmup 3 --runs 30 --export-json "$work/first.json" \
  "$trove find $name" "$python $here/db_lookup.py $work/t250000/ls-R $name" >/dev/null 2>&1
set -- $(median "$work/first.json")
awk -v a="$1" -v b="$2" 'BEGIN {
  printf "first load without an index, 250,000 entries: %.2f ms (limit 20), Python dict %.2f ms, ratio %.2f (limit 0.15)\n", a*1e3, b*1e3, a/b
  exit !(a <= 0.020 || a / b <= 0.15) }' || failed=1
unset TROVE_INDEX
TEXMFCNF="$work/cnf250000" hyperfine -N --warmup 3 --runs 30 --prepare "rm -rf $work/cache" \
  --export-json "$work/writing.json" "$trove find $name" >/dev/null 2>&1
echo "first load writing the index, 250,000 entries: $(median "$work/writing.json" | awk '{ printf "%.2f ms", $1*1e3 }') (reported)"

export TROVE_INDEX=0
mkdir -p "$work/t0" "$work/cnf0"
: >"$work/t0/ls-R"
printf 'TEXMFDBS = %s\nTFMFONTS = %s//\n' "$work/t0" "$work/t0" >"$work/cnf0/texmf.cnf"
for n in 62500 125000 500000; do tree $n; done
set --
for n in 0 62500 125000 250000 500000 1000000; do
  set -- "$@" "env TEXMFCNF=$work/cnf$n $trove find $name"
done
hyperfine -N -i --warmup 3 --runs 20 --export-json "$work/scale.json" "$@" >/dev/null 2>&1
set -- $(median "$work/scale.json")
"$python" - "$@" <<'PY' || failed=1
import sys
t = [float(x) for x in sys.argv[1:]]
sizes = [62500, 125000, 250000, 500000, 1000000]
per = [(t[i + 1] - t[0]) / n * 1e9 for i, n in enumerate(sizes)]
for n, ns, total in zip(sizes, per, t[1:]):
    print("first load without an index, %7d entries: %6.2f ms, %5.1f ns per entry (limit 70)" % (n, total * 1e3, ns))
spread = max(per) / min(per)
print("ns per entry, largest over smallest: %.2f (linear: at most 1.5)" % spread)
sys.exit(0 if max(per) <= 70 and spread <= 1.5 else 1)
PY
exit $failed
