#!/bin/sh
# Runs every fuzz target of a fuzz build at the same time, each for SECONDS, from its seed
# corpus (fuzz/corpus/NAME) and the corpus earlier runs left in BUILD/fuzz-corpus/NAME.
# Findings go to BUILD/fuzz-findings, each target's output to BUILD/fuzz-logs/NAME.log.
# Usage: scripts/fuzz.sh BUILD SECONDS [NAME...]; fails when any target found something.
set -eu
cd "$(dirname "$0")/.."
build=$1
seconds=$2
shift 2
targets=${*:-$(cd "$build/fuzz" && ls ./*.args | sed 's|^\./||; s|\.args$||')}
mkdir -p "$build/fuzz-logs" "$build/fuzz-findings"

for t in $targets; do
  corpus="$build/fuzz-corpus/$t"
  mkdir -p "$corpus"
  if [ -d "fuzz/corpus/$t" ]; then cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true; fi
  # shellcheck disable=SC2046
  # The limits every target gets, before its own flags, which may set others (the last wins).
  "$build/fuzz/$t" -timeout=10 -rss_limit_mb=2048 $(cat "$build/fuzz/$t.args") \
    -max_total_time="$seconds" -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-findings/$t-" "$corpus" >"$build/fuzz-logs/$t.log" 2>&1 &
  echo "$!" >"$build/fuzz-logs/$t.pid"
done

failed=0
for t in $targets; do
  status=0
  pid=$(cat "$build/fuzz-logs/$t.pid")
  wait "$pid" || status=$?
  # A target that stopped at a finding left its block and its tree in memory behind.
  rm -rf "/dev/shm/trove-fuzz-$pid" /dev/shm/trove_fuzz_"$pid"* \
    "${XDG_RUNTIME_DIR:-/nonexistent}"/trove_fuzz_"$pid"*
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-logs/$t.log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$build/fuzz-logs/$t.log")
  if [ "$status" -eq 0 ]; then
    echo "fuzz $t: ${runs:-?} runs in ${seconds} s, peak RSS ${rss:-?} MB, nothing found"
  else
    echo "fuzz $t: FOUND after ${runs:-?} runs (status $status), see $build/fuzz-logs/$t.log:"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$build/fuzz-logs/$t.log" | head -5
    failed=1
  fi
done
exit $failed
