#!/bin/sh
# make package-win32: the Windows build (MinGW-w64, static runtime) packed into a zip that
# runs where it is unpacked: bin/ with metrix.exe, trove.exe and libtrove.dll; lib/ with the
# import library; include/trove/; share/texmf/forge/texmf.cnf, where the programs'
# compiled-in TEXMFCNF path finds it relative to themselves; doc/ with the manual pages as text.
set -eu
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
scripts/install-deps.sh build packaging win32
build=build/package-win32
freetype=$(JOBS=$JOBS scripts/freetype-win32.sh build/freetype-win32 | tail -n 1)
cmake --preset win32 -B "$build" -DTROVE_FREETYPE_PREFIX="$freetype" -DTROVE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$JOBS"

version=$(sed -n 's/^project(trove VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=metrix-trove-$version-win64
stage=$build/stage/$name
rm -rf "$build/stage"
mkdir -p "$stage/bin" "$stage/lib" "$stage/include" "$stage/share/texmf/forge" "$stage/doc"
cp "$build/bin/metrix.exe" "$build/bin/trove.exe" "$build/bin/libtrove.dll" "$stage/bin/"
# Without their symbols: a user needs none, and they were half of each file.
x86_64-w64-mingw32-strip --strip-unneeded "$stage/bin/metrix.exe" "$stage/bin/trove.exe" \
  "$stage/bin/libtrove.dll"
cp "$build/lib/libtrove.dll.a" "$stage/lib/"
cp -r include/trove "$stage/include/"
# The trees named relative to the programs' directory, wherever the zip is unpacked, and
# Windows' font folders (cmake/win32_texmf_cnf.cmake).
cp "$build/package-cnf/texmf.cnf" "$stage/share/texmf/forge/texmf.cnf"
# FreeType, linked into metrix.exe, comes with its licence.
mkdir -p "$stage/doc/freetype"
for f in "$freetype"/share/doc/freetype/*; do
  sed 's/$/\r/' "$f" > "$stage/doc/freetype/$(basename "$f")"
done
for page in doc/man/*.1; do
  base=$(basename "$page" .1)
  groff -man -Tascii -P -c -P -b -P -u "$page" 2>/dev/null | sed 's/$/\r/' > "$stage/doc/$base.txt"
done
python3 - "$stage" "$build/$name.zip" <<'PY'
import os, sys, zipfile
stage, out = sys.argv[1], sys.argv[2]
top = os.path.dirname(stage)
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for root, dirs, files in os.walk(stage):
        dirs.sort()
        for f in sorted(files):
            path = os.path.join(root, f)
            z.write(path, os.path.relpath(path, top))
PY
echo "$build/$name.zip"
