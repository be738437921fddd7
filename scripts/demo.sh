#!/bin/sh
# Shows trove finding files in a small example tree.
set -eu
bin=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)/examples/texmf
export TROVE_SHM_NAME="trove-demo-$$"
export TEXMFCNF="$root/forge"
echo "\$ trove path afm"
"$bin/trove" path afm
echo "\$ trove find sample.afm"
"$bin/trove" find sample.afm
