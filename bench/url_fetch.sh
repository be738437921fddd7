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
pids=
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
wait_port() {
  i=0
  until python3 -c "import socket,sys; socket.create_connection(('127.0.0.1',$1),1)" 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 100 ] || { echo "url_fetch: nothing listens on $1" >&2; exit 2; }
    sleep 0.1
  done
}

mkdir -p "$work/www" "$work/ftp" "$work/empty"
chmod 755 "$work" "$work/www" "$work/ftp" "$work/empty"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/www/big.bin"
chmod 644 "$work/www/big.bin"
ln "$work/www/big.bin" "$work/ftp/big.bin"

web=$(free_port)
cat > "$work/lighttpd.conf" <<CONF
server.document-root = "$work/www"
server.bind = "127.0.0.1"
server.port = $web
server.errorlog = "$work/lighttpd.log"
mimetype.assign = ("" => "application/octet-stream")
CONF
/usr/sbin/lighttpd -D -f "$work/lighttpd.conf" >"$work/lighttpd.out" 2>&1 &
pids="$pids $!"

proxy=$(free_port)
account=
[ "$(id -u)" -eq 0 ] && account="User nobody
Group nogroup"
cat > "$work/tinyproxy.conf" <<CONF
Port $proxy
Listen 127.0.0.1
Timeout 60
Allow 127.0.0.1
LogLevel Error
$account
CONF
tinyproxy -d -c "$work/tinyproxy.conf" >"$work/tinyproxy.out" 2>&1 &
pids="$pids $!"

ftp=$(free_port)
cat > "$work/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$ftp
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=NO
anon_root=$work/ftp
no_anon_password=YES
pasv_enable=YES
secure_chroot_dir=$work/empty
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=NO
connect_from_port_20=NO
ftp_username=ftp
CONF
/usr/sbin/vsftpd "$work/vsftpd.conf" >"$work/vsftpd.out" 2>&1 &
pids="$pids $!"
wait_port "$web"; wait_port "$proxy"; wait_port "$ftp"

http_url="http://127.0.0.1:$web/big.bin"
ftp_url="ftp://127.0.0.1:$ftp/big.bin"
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
  cmp -s "$work/out.bin" "$work/www/big.bin" || { echo "url_fetch: $* fetched wrong data" >&2; exit 1; }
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
