#!/bin/sh
# debian_package.sh BUILD_DIR: builds the Debian package with CPack, checks its contents,
# installs it with dpkg -i, runs the installed programs from directories of their own, and
# purges the package again. Installing needs root; without it the test is skipped.
set -eu
. "$(dirname "$0")/lib.sh"
build=$1
package=metrix-trove
require_urw_fonts
[ "$(id -u)" -eq 0 ] || skip "dpkg -i needs root"
command -v dpkg >/dev/null || skip "no dpkg on this system"
command -v flock >/dev/null || skip "no flock on this system"
# Builds of other checkouts on this machine run this test too: one run at a time installs the
# package, the others wait their turn (and then find the machine as it was before).
lock_dir=/run/lock
[ -d "$lock_dir" ] || lock_dir=/tmp
exec 9>"$lock_dir/metrix-trove-package-test.lock"
flock -w 150 9 || skip "another run of this test has held the package for 150 s"
state=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
if [ -n "$state" ] && [ "$state" != not-installed ]; then
  skip "$package is on this machine already ($state); the test leaves it alone"
fi
for program in /usr/bin/metrix /usr/bin/metrix-family /usr/bin/trove; do
  [ ! -e "$program" ] || skip "$program exists already; the test would replace it"
done
work=$(mktemp -d "${TMPDIR:-/tmp}/install-deb.XXXXXX")
installed=no
# dpkg_waiting ARGS...: dpkg ARGS, its output in $work/log; while apt or another dpkg holds
# dpkg's own lock (it does not wait for it), tries again each second for up to two minutes.
dpkg_waiting() {
  waited=0
  until LC_ALL=C dpkg "$@" >"$work/log" 2>&1; do
    grep -q "locked by another process" "$work/log" && [ "$waited" -lt 120 ] || return 1
    waited=$((waited + 1))
    sleep 1
  done
}
cleanup() {
  if [ "$installed" = yes ]; then
    dpkg_waiting -P "$package" || echo "dpkg -P $package failed: $(cat "$work/log")" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/log" 2>&1 ||
  fail "cpack failed: $(cat "$work/log")"
deb=$(ls "$work"/pkg/${package}_*.deb)
expect_eq "package name" "$(dpkg-deb -f "$deb" Package)" "$package"
dpkg-deb -c "$deb" >"$work/contents"
for file in usr/bin/metrix usr/bin/metrix-family usr/bin/trove usr/share/texmf/forge/texmf.cnf \
  usr/share/man/man1/metrix.1 usr/share/man/man1/metrix-family.1 usr/share/man/man1/trove.1 \
  usr/include/trove/trove.h; do
  grep -q " \./$file\$" "$work/contents" || fail "the package lacks /$file"
done

dpkg_waiting -i "$deb" || fail "dpkg -i failed: $(cat "$work/log")"
installed=yes
test_home=$work/home
mkdir -p "$test_home"
for dir in "$work/a" "$work/b/c/d"; do
  mkdir -p "$dir"
  cd "$dir"
  expect_eq "metrix found along PATH" "$(clean_env sh -c 'command -v metrix')" /usr/bin/metrix
  out=$(clean_env metrix NimbusRoman-Regular -v nimbus 2>"$work/err") ||
    fail "metrix failed in $dir: $(cat "$work/err")"
  expect_eq "map line in $dir" "$out" "NimbusRoman-Regular NimbusRoman-Regular"
  expect_eq "metrix's messages in $dir" "$(cat "$work/err")" ""
  check_tfm NimbusRoman-Regular.tfm
  expect_eq "VPL title in $dir" "$(head -1 nimbus.vpl)" \
    "(VTITLE Created by metrix NimbusRoman-Regular -v nimbus)"
done
expect_eq "trove find" "$(clean_env trove find NimbusRoman-Regular.afm)" "$urw_afm"

dpkg_waiting -P "$package" || fail "dpkg -P failed: $(cat "$work/log")"
installed=no
[ ! -e /usr/bin/metrix ] || fail "/usr/bin/metrix is left after dpkg -P"
echo "the package installs, works from any directory, and is removed"
