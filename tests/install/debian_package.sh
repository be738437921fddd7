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
state=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
if [ -n "$state" ] && [ "$state" != not-installed ]; then
  skip "$package is on this machine already ($state); the test leaves it alone"
fi
for program in /usr/bin/metrix /usr/bin/trove; do
  [ ! -e "$program" ] || skip "$program exists already; the test would replace it"
done
work=$(mktemp -d "${TMPDIR:-/tmp}/install-deb.XXXXXX")
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    dpkg -P "$package" >/dev/null || echo "dpkg -P $package failed" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/log" 2>&1 ||
  fail "cpack failed: $(cat "$work/log")"
deb=$(ls "$work"/pkg/${package}_*.deb)
expect_eq "package name" "$(dpkg-deb -f "$deb" Package)" "$package"
for file in usr/bin/metrix usr/bin/trove usr/share/texmf/forge/texmf.cnf \
  usr/share/man/man1/metrix.1 usr/share/man/man1/trove.1 usr/include/trove/trove.h; do
  dpkg-deb -c "$deb" | grep -q " \./$file\$" || fail "the package lacks /$file"
done

dpkg -i "$deb" >"$work/log" 2>&1 || fail "dpkg -i failed: $(cat "$work/log")"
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

dpkg -P "$package" >"$work/log" 2>&1 || fail "dpkg -P failed: $(cat "$work/log")"
installed=no
[ ! -e /usr/bin/metrix ] || fail "/usr/bin/metrix is left after dpkg -P"
echo "the package installs, works from any directory, and is removed"
