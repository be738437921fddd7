#!/bin/sh
# FreeType for the Win32 build, from Debian's own source package of the version pinned in
# scripts/deps/freetype-win32.version. apt fetches it through a configuration of its own under
# DIR (the machine's apt sources and lists stay as they are), checking the index's signature
# with Debian's archive keyring and every file's hash, as for any package; dpkg-source applies
# Debian's patches. Built with MinGW-w64 as a static library without optional dependencies
# (no zlib, not even its own copy, bzip2, PNG, HarfBuzz or Brotli), installed into
# DIR/install, once per version and build recipe.
# Usage: freetype-win32.sh DIR     Prints the install prefix on its last line.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: freetype-win32.sh DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
set -- $(sed 's/#.*//' "$root/scripts/deps/freetype-win32.version")
package=$1 version=$2
prefix=$dir/install
stamp="$version $(cksum <"$0" | cut -d' ' -f1)"
if [ -f "$prefix/lib/libfreetype.a" ] && [ "$(cat "$dir/version" 2>/dev/null)" = "$stamp" ]; then
  echo "$prefix"
  exit 0
fi
echo "Building FreeType $version for Win32 from Debian's source package" >&2
apt=$dir/apt
rm -rf "$apt" "$dir/source" "$dir/build" "$prefix"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$dir/source"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
for suite in bookworm bookworm-updates; do
  echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian $suite main"
done >"$apt/sources.list"
echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main" \
  >>"$apt/sources.list"
set -- -o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null \
  -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Get::List-Cleanup=0 \
  -o Acquire::AllowInsecureRepositories=false
if [ "$(id -u)" -eq 0 ]; then
  set -- "$@" -o APT::Sandbox::User=root  # the private directories belong to root
fi
apt-get "$@" -qq update >&2
(cd "$dir/source" && apt-get "$@" -qq source --download-only "$package=$version" >&2)
dsc=$(ls "$dir/source"/*.dsc)
# apt has checked every file of the package against the hashes of the signed index; the
# maintainer's own signature of the .dsc would need the keys of all Debian developers.
dpkg-source --no-check -x "$dsc" "$dir/source/tree" >/dev/null
# Without its own copy of zlib either (the gzip module then reads no compressed fonts, which
# no input of ours is): its symbols would clash with the zlib that the PDF writer links.
sed -i 's|^#define FT_CONFIG_OPTION_USE_ZLIB$|/* #undef FT_CONFIG_OPTION_USE_ZLIB */|' \
  "$dir/source/tree/include/freetype/config/ftoption.h"
grep -q 'undef FT_CONFIG_OPTION_USE_ZLIB' "$dir/source/tree/include/freetype/config/ftoption.h"
cmake -S "$dir/source/tree" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DBUILD_SHARED_LIBS=OFF \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$dir/build" -j "${JOBS:-8}" >/dev/null
cmake --install "$dir/build" >/dev/null
mkdir -p "$prefix/share/doc/freetype"
cp "$dir/source/tree/LICENSE.TXT" "$dir/source/tree/docs/FTL.TXT" "$dir/source/tree/docs/GPLv2.TXT" \
  "$dir/source/tree/debian/copyright" "$prefix/share/doc/freetype/"
echo "$stamp" >"$dir/version"
echo "$prefix"
