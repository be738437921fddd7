#!/bin/sh
# man_page.sh PAGE: the manual page renders through man and groff without a warning.
set -eu
. "$(dirname "$0")/lib.sh"
page=$1
command -v groff >/dev/null || fail "groff is missing: install groff-base (scripts/deps)"
command -v man >/dev/null || fail "man is missing: install man-db (scripts/deps)"
work=$(mktemp -d "${TMPDIR:-/tmp}/install-man.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# -ww is every warning, -wall's set and undefined macros, strings and registers too.
LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>"$work/groff" ||
  fail "groff failed on $page: $(cat "$work/groff")"
expect_eq "groff's warnings for $page" "$(cat "$work/groff")" ""

LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -l "$page" >"$work/text" 2>"$work/man" ||
  fail "man -l failed on $page: $(cat "$work/man")"
expect_eq "man's warnings for $page" "$(cat "$work/man")" ""
[ -s "$work/text" ] || fail "man -l rendered nothing for $page"
echo "$page renders without warnings"
