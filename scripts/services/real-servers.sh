#!/bin/sh
# The real servers of the download tests for programs that cannot start them themselves (the
# Win32 tests under Wine): lighttpd, tinyproxy and vsftpd on free ports of 127.0.0.1, serving
# the files the tests expect. "start" prints the ports as TROVE_TEST_*_PORT=N; "stop" ends
# the servers. State lives in $TROVE_SERVICES_DIR (set by scripts/with-test-services.sh).
set -eu
state=${TROVE_SERVICES_DIR:?}/real-servers
find_program() {
  for d in /usr/sbin /usr/bin /sbin /bin; do
    [ -x "$d/$1" ] && { echo "$d/$1"; return; }
  done
}
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
wait_for() {  # port
  i=0
  while [ $i -lt 200 ]; do
    python3 -c "import socket,sys; s=socket.socket(); sys.exit(s.connect_ex(('127.0.0.1',$1)))" \
      && return 0
    sleep 0.05; i=$((i + 1))
  done
  return 1
}
files() {  # the files of the tests, as tests/url/real_servers_test.cpp writes them
  for d in www/files ftp/pub; do
    mkdir -p "$state/$d"
    python3 -c 'import sys; n=3*1024*1024+17
sys.stdout.buffer.write(bytes(97 + (i * 7 + i // 26) % 26 for i in range(n)))' >"$state/$d/big.bin"
    printf 'small file\n' >"$state/$d/small.txt"
  done
  mkdir -p "$state/www/secret" "$state/empty"
  printf 'behind the door\n' >"$state/www/secret/s.txt"
  chmod -R a+rX "$state"
}
start_web() {
  web=$(free_port)
  printf 'reader:letmein\n' >"$state/lighttpd.users"
  cat >"$state/lighttpd.conf" <<CONF
server.document-root = "$state/www"
server.bind = "127.0.0.1"
server.port = $web
server.errorlog = "$state/lighttpd.log"
server.modules = ("mod_auth", "mod_authn_file", "mod_redirect")
mimetype.assign = ("" => "application/octet-stream")
url.redirect = ("^/old/(.*)\$" => "http://127.0.0.1:$web/files/\$1")
auth.backend = "plain"
auth.backend.plain.userfile = "$state/lighttpd.users"
auth.require = ("/secret/" => ("method" => "basic", "realm" => "test", "require" => "valid-user"))
CONF
  "$1" -D -f "$state/lighttpd.conf" </dev/null >"$state/lighttpd.out" 2>&1 &
  echo $! >>"$state/pids"
  wait_for "$web" && echo "TROVE_TEST_WEB_PORT=$web"
}
start_proxy() {
  proxy=$(free_port)
  account=
  [ "$(id -u)" -eq 0 ] && account="User nobody
Group nogroup"
  printf 'Port %s\nListen 127.0.0.1\nTimeout 60\nAllow 127.0.0.1\nMaxClients 20\nLogLevel Error\n%s\n' \
    "$proxy" "$account" >"$state/tinyproxy.conf"
  "$1" -d -c "$state/tinyproxy.conf" </dev/null >"$state/tinyproxy.out" 2>&1 &
  echo $! >>"$state/pids"
  wait_for "$proxy" && echo "TROVE_TEST_PROXY_PORT=$proxy"
}
start_ftp() {
  ftp=$(free_port)
  cat >"$state/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$ftp
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=NO
anon_root=$state/ftp
no_anon_password=YES
pasv_enable=YES
secure_chroot_dir=$state/empty
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=NO
connect_from_port_20=NO
dirmessage_enable=NO
ftp_username=ftp
vsftpd_log_file=$state/vsftpd.log
CONF
  "$1" "$state/vsftpd.conf" </dev/null >"$state/vsftpd.out" 2>&1 &
  echo $! >>"$state/pids"
  wait_for "$ftp" && echo "TROVE_TEST_FTP_PORT=$ftp"
}
case "${1:-}" in
  start)
    mkdir -p "$state"
    chmod 755 "$TROVE_SERVICES_DIR"
    files
    p=$(find_program lighttpd) && [ -n "$p" ] && start_web "$p" || true
    p=$(find_program tinyproxy) && [ -n "$p" ] && start_proxy "$p" || true
    p=$(find_program vsftpd) && [ -n "$p" ] && start_ftp "$p" || true
    ;;
  stop)
    if [ -f "$state/pids" ]; then
      for pid in $(cat "$state/pids"); do kill "$pid" 2>/dev/null || true; done
    fi
    ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
