#!/bin/sh
# make check-win32: the Win32 build made with MinGW-w64, and the whole suite run under Wine
# with the test servers on 127.0.0.1 and a virtual display for the dialogs.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-8}
# WIN32_CTEST_ARGS: more words for ctest, e.g. WIN32_CTEST_ARGS='-R Generation' for a subset.
build=$root/build/win32
scripts/install-deps.sh win32
# FreeType from Debian's source package, built once with the cross compiler.
freetype=$(JOBS=$jobs scripts/freetype-win32.sh "$root/build/freetype-win32" | tail -n 1)

# GoogleTest from Debian's sources, built once with the cross compiler.
gtest=$root/build/gtest-win32
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "Building GoogleTest for Win32"
  cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$gtest/install" >/dev/null
  cmake --build "$gtest/build" -j "$jobs" >/dev/null
  cmake --install "$gtest/build" >/dev/null
fi

# The Wine prefix, made once (about 8 s); its server runs detached until the end.
export WINEPREFIX="$root/build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true  # fails when one runs already
trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Preparing the Wine prefix"
  /usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1
fi
# A test program that crashes ends at once with its backtrace on standard error, instead of
# waiting on the virtual display, until the test's time-out, for Wine's crash dialog.
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
  </dev/null >/dev/null 2>&1 || true

# The POSIX metrix, whose files the Win32 one must write again byte for byte.
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target metrix >/dev/null

cmake --preset win32 -DTROVE_FREETYPE_PREFIX="$freetype" -DTROVE_BUILD_TESTS=ON -DTROVE_POSIX_METRIX="$root/build/release/bin/metrix" -DGTest_DIR="$gtest/install/lib/cmake/GTest" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" >/dev/null
cmake --build --preset win32 -j "$jobs" -- -k 0 || true
# A Wine process that lasts while the tests run, started detached, and waited for until it
# runs: the first Wine program of a session starts Wine's own services, which would otherwise
# inherit a test's pipes (ctest then waits for the test until its time-out). It runs on the
# virtual display, since the desktop that those services bring up keeps the display of the
# program that started them: without one, no test could show a window.
tool="$build/bin/trove-test-tool.exe"
# A failed test runs once more: under load a Wine program now and then ends at its start,
# before any test of it runs (its first failure stays in the log).
ready="$build/wine-services.ready"
rm -f "$ready"
scripts/with-test-services.sh xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  ready="$1"; shift
  setsid scripts/wine-run.sh "$0" ready sleep 86400 </dev/null >"$ready" 2>&1 &
  tries=0
  until grep -q ready "$ready" 2>/dev/null || [ $tries -ge 300 ]; do
    sleep 0.1; tries=$((tries + 1))
  done
  exec ctest "$@"' "$tool" "$ready" \
  --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 --repeat until-pass:2 \
  ${WIN32_CTEST_ARGS:-}
