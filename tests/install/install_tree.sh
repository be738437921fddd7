#!/bin/sh
# install_tree.sh BUILD_DIR PREFIX [BUILD_TYPE]: installs the build into PREFIX (a fresh
# directory) and checks that every installed file lands there and nowhere else.
set -eu
. "$(dirname "$0")/lib.sh"
build=$1
prefix=$2
# The exported targets file is named after the build type (Release unless told otherwise).
config=$(printf %s "${3:-Release}" | tr "[:upper:]" "[:lower:]")

rm -rf "$prefix"
log=$(cmake --install "$build" --prefix "$prefix") || fail "cmake --install failed: $log"

# Every file the install reports must be below the prefix.
outside=$(printf '%s\n' "$log" | sed -n 's/^-- \(Installing\|Up-to-date\): //p' |
  grep -v "^$prefix/" || true)
expect_eq "files installed outside $prefix" "$outside" ""

listing=$(cd "$prefix" && find . \( -type f -o -type l \) | LC_ALL=C sort)
expect_eq "installed files" "$listing" "./bin/metrix
./bin/metrix-family
./bin/trove
./include/trove/trove.h
./include/trove/url.h
./lib/cmake/trove/troveConfig.cmake
./lib/cmake/trove/troveConfigVersion.cmake
./lib/cmake/trove/troveTargets-$config.cmake
./lib/cmake/trove/troveTargets.cmake
./lib/libtrove.so
./lib/libtrove.so.0
./lib/libtrove.so.0.1.0
./lib/pkgconfig/trove.pc
./share/man/man1/metrix-family.1
./share/man/man1/metrix.1
./share/man/man1/trove.1
./share/texmf/forge/texmf.cnf"

soname=$(readelf -d "$prefix/lib/libtrove.so.0.1.0" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
expect_eq "soname of libtrove" "$soname" "libtrove.so.0"
expect_eq "libtrove.so.0" "$(readlink "$prefix/lib/libtrove.so.0")" "libtrove.so.0.1.0"
expect_eq "libtrove.so" "$(readlink "$prefix/lib/libtrove.so")" "libtrove.so.0"

# The shipped configuration names this prefix's trees.
main=$(sed -n 's/^TEXMFMAIN = //p' "$prefix/share/texmf/forge/texmf.cnf")
expect_eq "TEXMFMAIN of the installed texmf.cnf" "$main" "$prefix/share/texmf"
echo "installed into $prefix"
