#!/usr/bin/env bash
# Expanding a "//" element over a generated tree of about 20,000 directories, against
# `find ROOT -type d` on the same tree, in the same run: whole processes, several rounds,
# the two alternating so that both see the same cache. Passes when the expansion takes no
# more than 1.2 times as long as find.
#
# usage: bench/search_subdirs.sh [BUILD_DIR] [ROUNDS]   (default build/release, 15 rounds)
set -euo pipefail

build=${1:-build/release}
rounds=${2:-15}
driver=$build/bin/bench_search_subdirs
limit=1.2
files_per_leaf=${FILES_PER_LEAF:-3}

if [[ ! -x $driver ]]; then
    echo "search_subdirs: $driver not found; build it with: cmake --build $build --target bench_search_subdirs" >&2
    exit 2
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/trove-bench-XXXXXX")
trap 'rm -rf "$root"' EXIT

# 20 x 20 x 49 leaves under 421 inner directories: 20,021 directories in all.
make_tree() {
    local a b c
    for a in $(seq -w 1 20); do
        for b in $(seq -w 1 20); do
            for c in $(seq -w 1 49); do
                echo "$root/t/d$a/e$b/f$c"
            done
        done
    done | xargs mkdir -p
    if ((files_per_leaf > 0)); then
        find "$root/t" -mindepth 3 -type d | while read -r leaf; do
            for ((i = 1; i <= files_per_leaf; i++)); do echo "$leaf/font$i.afm"; done
        done | xargs touch
    fi
}
make_tree

dirs_find=$(find "$root/t" -type d | wc -l)
dirs_trove=$("$driver" "$root/t//" | wc -l)
if [[ $dirs_find != "$dirs_trove" ]]; then
    echo "search_subdirs: find lists $dirs_find directories, the expansion $dirs_trove" >&2
    exit 1
fi

now_ns() { date +%s%N; }

# Nanoseconds of one run of the command, output discarded.
time_one() {
    local start end
    start=$(now_ns)
    "$@" >/dev/null
    end=$(now_ns)
    echo $((end - start))
}

# Warm the cache for both.
find "$root/t" -type d >/dev/null
"$driver" "$root/t//" >/dev/null

find_times=()
trove_times=()
for ((r = 0; r < rounds; r++)); do
    find_times+=("$(time_one find "$root/t" -type d)")
    trove_times+=("$(time_one "$driver" "$root/t//")")
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

find_median=$(median "${find_times[@]}")
trove_median=$(median "${trove_times[@]}")
ratio=$(awk -v t="$trove_median" -v f="$find_median" 'BEGIN {printf "%.3f", t / f}')

printf 'directories: %s (files per leaf: %s), rounds: %s\n' "$dirs_find" "$files_per_leaf" "$rounds"
printf 'find -type d      median %8.2f ms\n' "$(awk -v n="$find_median" 'BEGIN {print n / 1e6}')"
printf 'trove // element  median %8.2f ms\n' "$(awk -v n="$trove_median" 'BEGIN {print n / 1e6}')"
printf 'ratio %s (limit %s)\n' "$ratio" "$limit"
if awk -v r="$ratio" -v l="$limit" 'BEGIN {exit !(r <= l)}'; then
    echo "search_subdirs: PASS"
else
    echo "search_subdirs: FAIL" >&2
    exit 1
fi
