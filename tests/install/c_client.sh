#!/bin/sh
# c_client.sh pkg-config|cmake PREFIX EXAMPLE_DIR: builds the example C program against the
# library installed in PREFIX, the way another project would, and runs it.
set -eu
. "$(dirname "$0")/lib.sh"
how=$1
prefix=$2
example=$3
require_urw_fonts
work=$(mktemp -d "${TMPDIR:-/tmp}/install-client.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
test_home=$work/home
mkdir -p "$test_home"
cp "$example/trove-where.c" "$example/Makefile" "$example/CMakeLists.txt" "$work/"

case $how in
  pkg-config)
    expect_eq "pkg-config --modversion" \
      "$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --modversion trove)" "0.1.0"
    PKG_CONFIG_PATH="$prefix/lib/pkgconfig" make -C "$work" >"$work/log" 2>&1 ||
      fail "make with pkg-config failed: $(cat "$work/log")"
    program=$work/trove-where
    ;;
  cmake)
    { cmake -S "$work" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" &&
      cmake --build "$work/build"; } >"$work/log" 2>&1 ||
      fail "the CMake build with find_package(trove) failed: $(cat "$work/log")"
    program=$work/build/trove-where
    ;;
  *) fail "unknown build $how" ;;
esac

# The library is the installed one, not the build tree's.
lib=$(ldd "$program" | sed -n 's/^[[:space:]]*libtrove.so.0 => \([^ ]*\) .*/\1/p')
expect_eq "libtrove the program loads" "$(readlink -f "$lib")" \
  "$(readlink -f "$prefix/lib/libtrove.so.0.1.0")"

# A program outside the prefix is told where the configuration is.
cd "$work"
status=0
out=$(clean_env TEXMFCNF="$prefix/share/texmf/forge" "$program" afm NimbusRoman-Regular \
  NoSuchFont) || status=$?
expect_eq "trove-where's status" "$status" 1
expect_eq "trove-where's output" "$out" "path: .;$test_home/texmf/fonts/afm//;\
$prefix/share/texmf-local/fonts/afm//;$prefix/share/texmf/fonts/afm//;\
/usr/share/fonts/type1//;/usr/share/fonts/X11/Type1//
NimbusRoman-Regular: $urw_afm
NoSuchFont: not found"
echo "the example built with $how runs against $prefix"
