#!/bin/sh
# ls-R databases at scale, whole processes in the same run:
#  - trove mkdb against find on a tree of 250,000 files (reported);
#  - the first process (reads texmf.cnf and the 250,000-entry ls-R into a new block) against
#    a Python script that reads the same ls-R into a dict and looks the name up: at most 1/5;
#    and against a plain C++ program that reads it into a hash table: at most 1.2 times;
#  - with the block held by another process, trove find NAME against plocate NAME on a
#    private plocate database of the same tree: at most 0.5 times;
#  - an ls-R of 1,000,000 entries, which grows the block several times, read and answered;
#    with its block held, a lookup there takes at most 1.3 times one at 250,000 entries.
# Usage: bench/db_scale.sh BUILD_DIR   (needs hyperfine, plocate, python3)
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
trove="$build/bin/trove"
holder="$build/bin/trove-block-holder"
loader="$build/bin/bench_ls_r_loader"
for p in hyperfine plocate updatedb python3; do
  command -v $p >/dev/null || { echo "$0: needs $p" >&2; exit 2; }
done
[ -x "$trove" ] && [ -x "$holder" ] && [ -x "$loader" ] || { echo "$0: build $build first" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/trove-db-bench.XXXXXX")
# The ls-R is read into the block by every first process, as this benchmark measures: its
# index, which spares that, is bench/db_index.sh's. No index goes into the user's cache.
export TROVE_INDEX=0 XDG_CACHE_HOME="$work/cache"
. "$here/block_holder.sh"
cleanup() { release_holders; rm -rf "$work"; }
trap cleanup EXIT INT TERM
median() { python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]; print(" ".join("%.6f" % x["median"] for x in r))' "$1"; }
compare() {  # compare LABEL JSON LIMIT: fails when first/second exceeds LIMIT
  set -- "$1" $(median "$2") "$3"
  awk -v l="$1" -v a="$2" -v b="$3" -v lim="$4" 'BEGIN {
    printf "%s: %.2f ms against %.2f ms, ratio %.2f (limit %.2f)\n", l, a*1e3, b*1e3, a/b, lim
    exit !(a / b <= lim) }'
}

tree="$work/tree"
python3 "$here/db_tree.py" "$tree" 250000
mkdir -p "$work/cnf" "$work/cnf-big"
printf 'TEXMFDBS = %s\nTFMFONTS = %s//\n' "$tree" "$tree" >"$work/cnf/texmf.cnf"
export TEXMFCNF="$work/cnf"
name=f2499_42.tfm
failed=0

hyperfine -N --warmup 1 --runs 10 --export-json "$work/mkdb.json" \
  "$trove mkdb $tree" "find $tree" >/dev/null 2>&1
compare "mkdb of 250,000 files vs find (reported, no limit)" "$work/mkdb.json" 1000000 || true
echo "  ls-R: $(wc -l <"$tree/ls-R") lines"

# Without a holder every run is a first process: the block goes with its last holder.
export TROVE_SHM_NAME="trove-bench-db-$$"
hyperfine -N --warmup 2 --runs 20 --export-json "$work/first.json" \
  "$trove find $name" "python3 $here/db_lookup.py $tree/ls-R $name" \
  "$loader $tree/ls-R $name" >/dev/null 2>&1
python3 - "$work/first.json" <<'PY' || failed=1
import json, sys
r = [x["median"] for x in json.load(open(sys.argv[1]))["results"]]
ok = True
for label, other, limit in (("Python dict", r[1], 0.2), ("plain C++ loader", r[2], 1.2)):
    q = r[0] / other
    print("first process vs %s: %.2f ms against %.2f ms, ratio %.2f (limit %.2f)"
          % (label, r[0] * 1e3, other * 1e3, q, limit))
    ok = ok and q <= limit
sys.exit(0 if ok else 1)
PY

updatedb -l 0 -U "$tree" -o "$work/plocate.db"
hold 3 "$TROVE_SHM_NAME"
hyperfine -N --warmup 50 --runs 500 --export-json "$work/held.json" \
  "$trove find $name" "plocate -d $work/plocate.db $name" >/dev/null 2>&1
compare "held block: trove find vs plocate" "$work/held.json" 0.5 || failed=1

big="$work/big"
mkdir -p "$big/fonts/d099/s09999"
python3 "$here/db_tree.py" --ls-r "$big/ls-R" 1000000
touch "$big/fonts/d099/s09999/f9999_98.tfm"
printf 'TEXMFDBS = %s\nTFMFONTS = %s//\n' "$big" "$big" >"$work/cnf-big/texmf.cnf"
big_block="trove-bench-db-big-$$"
start=$(date +%s%N)
found=$(TEXMFCNF="$work/cnf-big" TROVE_SHM_NAME=$big_block "$trove" find f9999_98.tfm)
end=$(date +%s%N)
[ "$found" = "$big/fonts/d099/s09999/f9999_98.tfm" ] || { echo "1,000,000 entries: wrong answer: $found" >&2; failed=1; }
echo "1,000,000 entries: first process $(( (end - start) / 1000000 )) ms"
TEXMFCNF="$work/cnf-big" hold 4 "$big_block"
TEXMFCNF="$work/cnf-big" TROVE_SHM_NAME=$big_block "$trove" status | grep -E 'size|TRV_HASH_DB ' | sed 's/^/  /'
# Both blocks held: one lookup process in each, in the same run.
hyperfine -N --warmup 50 --runs 500 --export-json "$work/scale.json" \
  "env TEXMFCNF=$work/cnf-big TROVE_SHM_NAME=$big_block $trove find f9999_98.tfm" \
  "env TEXMFCNF=$work/cnf TROVE_SHM_NAME=$TROVE_SHM_NAME $trove find $name" >/dev/null 2>&1
compare "held blocks: lookup at 1,000,000 entries vs at 250,000" "$work/scale.json" 1.3 || failed=1
exit $failed
