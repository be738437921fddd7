#!/bin/sh
# installed_programs.sh PREFIX: the installed programs, run from a directory of their own
# with none of the search variables set, find their configuration (the shipped texmf.cnf)
# and through it the AFM files of fonts-urw-base35.
set -eu
. "$(dirname "$0")/lib.sh"
prefix=$1
require_urw_fonts
work=$(mktemp -d "${TMPDIR:-/tmp}/install-programs.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
test_home=$work/home
mkdir -p "$test_home" "$work/run"
cd "$work/run"

afm_path=".;$test_home/texmf/fonts/afm//;$prefix/share/texmf-local/fonts/afm//;\
$prefix/share/texmf/fonts/afm//;/usr/share/fonts/type1//;/usr/share/fonts/X11/Type1//"
expect_eq "trove path afm" "$(clean_env "$prefix/bin/trove" path afm)" "$afm_path"
expect_eq "trove var TEXMF" "$(clean_env "$prefix/bin/trove" var TEXMF)" \
  "{~/texmf,$prefix/share/texmf-local,$prefix/share/texmf}"
expect_eq "trove find" "$(clean_env "$prefix/bin/trove" find NimbusRoman-Regular.afm)" "$urw_afm"

out=$(clean_env "$prefix/bin/metrix" NimbusRoman-Regular -s .2 -v nimbus 2>"$work/err") ||
  fail "metrix failed: $(cat "$work/err")"
expect_eq "metrix's map line" "$out" 'NimbusRoman-Regular NimbusRoman-Regular " .2 SlantFont "'
expect_eq "metrix's messages" "$(cat "$work/err")" ""
check_tfm NimbusRoman-Regular.tfm
expect_eq "VPL title" "$(head -1 nimbus.vpl)" \
  "(VTITLE Created by $prefix/bin/metrix NimbusRoman-Regular -s .2 -v nimbus)"

# A name that is nowhere: the library's message and status, from the installed library.
status=0
clean_env "$prefix/bin/metrix" NoSuchFont-Regular 2>"$work/err" >/dev/null || status=$?
expect_eq "metrix's status for a missing AFM" "$status" 1
expect_eq "metrix's message for a missing AFM" "$(cat "$work/err")" \
  "metrix: fatal: afm file \`NoSuchFont-Regular.afm' not found."
# The family command runs the installed metrix beside it and installs into the home tree.
out=$(clean_env "$prefix/bin/metrix-family" --encodings T1 nimbus NimbusRoman-Regular \
  NimbusRoman-Bold 2>"$work/err") || fail "metrix-family failed: $(cat "$work/err")"
expect_eq "metrix-family's first line" "$(printf '%s\n' "$out" | head -1)" \
  "family nimbus, encodings T1"
check_tfm "$test_home/texmf/fonts/tfm/metrix/nimbus/nimbus-b-n-t1.tfm"
[ -f "$test_home/texmf/tex/latex/metrix/nimbus/nimbus.sty" ] || fail "no nimbus.sty installed"
echo "installed programs work from $work/run"
