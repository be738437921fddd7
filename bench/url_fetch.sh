#!/bin/sh
# Times a 256 MiB download over loopback into a regular file through each method of
# `trove get` (direct HTTP, HTTP proxy, FTP, the system Internet library) against `curl -o`
# from the same server in the same run. Fails when a method takes more than 1.25 times
# curl's time. Usage: bench/url_fetch.sh BUILD_DIR [SIZE_MIB] [RUNS]
set -eu
build=${1:?usage: url_fetch.sh BUILD_DIR [SIZE_MIB] [RUNS]}
size_mib=${2:-256}
runs=${3:-5}
trove="$(cd "$build" && pwd)/bin/trove"
for p in curl lighttpd tinyproxy vsftpd; do
  command -v "$p" >/dev/null 2>&1 || [ -x "/usr/sbin/$p" ] || {
    echo "url_fetch: $p is missing (scripts/deps/url.txt lists it)" >&2; exit 2; }
done
[ -x "$trove" ] || { echo "url_fetch: $trove is missing; build first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/url-bench.XXXXXX")
servers="$(cd "$(dirname "$0")/.." && pwd)/scripts/services/real-servers.sh"
export TROVE_SERVICES_DIR="$work"
cleanup() {
  "$servers" stop
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The servers of the download tests, each serving one more file: the big one of this run.
ports=$("$servers" start)
eval "$ports"
for p in WEB PROXY FTP; do
  eval "[ -n \"\${TROVE_TEST_${p}_PORT:-}\" ]" || {
    echo "url_fetch: a server did not start (see $work/real-servers)" >&2; exit 2; }
done
web=$TROVE_TEST_WEB_PORT proxy=$TROVE_TEST_PROXY_PORT ftp=$TROVE_TEST_FTP_PORT
root="$work/real-servers"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$root/www/bench.bin"
chmod 644 "$root/www/bench.bin"
ln "$root/www/bench.bin" "$root/ftp/pub/bench.bin"

http_url="http://127.0.0.1:$web/bench.bin"
ftp_url="ftp://127.0.0.1:$ftp/pub/bench.bin"
export TROVE_SHM_NAME="url_bench_$$"
unset http_proxy ftp_proxy all_proxy no_proxy 2>/dev/null || true

now() { date +%s%N; }
# best_of COMMAND...: the shortest of $runs runs, in nanoseconds.
best_of() {
  best=
  r=0
  while [ $r -lt "$runs" ]; do
    rm -f "$work/out.bin"
    t0=$(now); "$@" >/dev/null; t1=$(now)
    t=$((t1 - t0))
    if [ -z "$best" ] || [ $t -lt "$best" ]; then best=$t; fi
    r=$((r + 1))
  done
  cmp -s "$work/out.bin" "$root/www/bench.bin" || { echo "url_fetch: $* fetched wrong data" >&2; exit 1; }
  echo "$best"
}

status=0
printf '%-24s %12s %12s %7s\n' method "trove ms" "curl ms" ratio
compare() {
  name=$1; shift
  ours=$(best_of "$trove" get "$@" "$work/out.bin")
  case "$1" in
    --method) shift ;;
  esac
  method=$1; shift
  case "$method" in
    proxy) shift 2; theirs=$(best_of curl -s -x "http://127.0.0.1:$proxy" -o "$work/out.bin" "$@") ;;
    *) theirs=$(best_of curl -s -o "$work/out.bin" "$@") ;;
  esac
  ratio=$(awk "BEGIN { printf \"%.2f\", $ours / $theirs }")
  printf '%-24s %12d %12d %7s\n' "$name" $((ours / 1000000)) $((theirs / 1000000)) "$ratio"
  if awk "BEGIN { exit !($ours > 1.25 * $theirs) }"; then status=1; fi
}
compare "direct HTTP" --method direct "$http_url"
compare "HTTP proxy" --method proxy --proxy "127.0.0.1:$proxy" "$http_url"
compare "FTP" --method direct "$ftp_url"
compare "system library (HTTP)" --method inet "$http_url"
compare "system library (FTP)" --method inet "$ftp_url"
exit $status
