#!/bin/sh
# Installs the Debian packages that building, testing and the demo need and that are
# missing.  The lists are scripts/deps/*.txt, one package a line (# starts a comment); the
# Win32 build's list, win32.txt, only when named: install-deps.sh [LIST...] installs the
# lists named (win32 for scripts/deps/win32.txt) instead of all the others.
set -eu
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
  lists=$(for l in "$@"; do echo "scripts/deps/$l.txt"; done)
else
  lists=$(ls scripts/deps/*.txt | grep -v '/win32\.txt$')
fi
# shellcheck disable=SC2086
wanted=$(cat $lists | sed 's/#.*//' | tr -s ' \t' '\n' | sort -u)
missing=
for p in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
echo "Installing missing Debian packages:$missing"
sudo=
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=300 update -qq
# shellcheck disable=SC2086
$sudo apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends $missing
