#!/bin/sh
# Runs a Win32 program of the build under Wine: the emulator through which CMake and CTest
# start the test programs. The prefix is build/wine-prefix unless WINEPREFIX names another.
# Its server is started detached before the program: a server that a test program started
# would inherit that test's output pipe and hold it open, and CTest would wait for ever.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$root/build/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or browser engine: the tests need neither, and Wine would offer to install them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true
exec /usr/lib/wine/wine64 "$@"
