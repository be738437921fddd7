#!/bin/sh
# ls-R databases at scale, whole processes in the same run:
#  - trove mkdb against find on a tree of 250,000 files;
#  - the first process (reads texmf.cnf and the 250,000-entry ls-R into a new block) against
#    a Python script that reads the same ls-R into a dict and looks the name up: at most 1/3;
#  - with the block held by another process, trove find NAME against plocate NAME on a
#    private plocate database of the same tree: no slower;
#  - an ls-R of 1,000,000 entries, which grows the block several times, read and answered.
# Usage: bench/db_scale.sh BUILD_DIR   (needs hyperfine, plocate, python3)
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
trove="$build/bin/trove"
holder="$build/bin/trove-block-holder"
for p in hyperfine plocate updatedb python3; do
  command -v $p >/dev/null || { echo "$0: needs $p" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/trove-db-bench.XXXXXX")
holder_pid=
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -z "$holder_pid" ] || wait "$holder_pid" 2>/dev/null || true
  rm -rf "$work"
}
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
mkdir -p "$work/cnf"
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
  "$trove find $name" "python3 $here/db_lookup.py $tree/ls-R $name" >/dev/null 2>&1
compare "first process vs Python dict" "$work/first.json" 0.3334 || failed=1

updatedb -l 0 -U "$tree" -o "$work/plocate.db"
mkfifo "$work/hold"
"$holder" <"$work/hold" >"$work/ready" &
holder_pid=$!
exec 3>"$work/hold"
until [ -s "$work/ready" ]; do sleep 0.05; done
hyperfine -N --warmup 50 --runs 500 --export-json "$work/held.json" \
  "$trove find $name" "plocate -d $work/plocate.db $name" >/dev/null 2>&1
compare "held block: trove find vs plocate" "$work/held.json" 1.0 || failed=1
exec 3>&-
wait "$holder_pid"
holder_pid=

big="$work/big"
mkdir -p "$big/fonts/d099/s09999"
python3 "$here/db_tree.py" --ls-r "$big/ls-R" 1000000
touch "$big/fonts/d099/s09999/f9999_98.tfm"
printf 'TEXMFDBS = %s\nTFMFONTS = %s//\n' "$big" "$big" >"$work/cnf/texmf.cnf"
export TROVE_SHM_NAME="trove-bench-db-big-$$"
start=$(date +%s%N)
found=$("$trove" find f9999_98.tfm)
end=$(date +%s%N)
[ "$found" = "$big/fonts/d099/s09999/f9999_98.tfm" ] || { echo "1,000,000 entries: wrong answer: $found" >&2; failed=1; }
mkfifo "$work/hold2"
"$holder" <"$work/hold2" >"$work/ready2" &
holder_pid=$!
exec 3>"$work/hold2"
until [ -s "$work/ready2" ]; do sleep 0.05; done
"$trove" status | grep -E 'size|TRV_HASH_DB ' | sed 's/^/  /'
exec 3>&-
echo "1,000,000 entries: first process $(( (end - start) / 1000000 )) ms"
exit $failed
