#!/bin/sh
# Shows trove finding files in the small example tree examples/texmf, whose configuration is
# examples/texmf/forge/texmf.cnf, and metrix converting the example font found there.
# Usage: scripts/demo.sh BIN_DIR   (the directory holding the trove and metrix programs)
set -eu
if [ $# -ne 1 ] || [ ! -x "$1/trove" ]; then
  echo "usage: $0 BIN_DIR (a build's bin directory, e.g. build/release/bin)" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)/examples/texmf
work=$(mktemp -d "${TMPDIR:-/tmp}/trove-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# A shared block of the demo's own, so that no other configuration is reused.
export TROVE_SHM_NAME="trove-demo-$$"
export TEXMFCNF="$root/forge"
export TEXMF="$root"

show() {
  printf '$'
  for word in "$@"; do
    case $word in
      *[!A-Za-z0-9_./=-]*) printf " '%s'" "$word" ;;
      *) printf ' %s' "$word" ;;
    esac
  done
  echo
  "$@" || echo "(exit status $?)"
  echo
}

cd "$work"
trove() { "$bin/trove" "$@"; }
show trove var TEXMF GREETING
show trove path afm
show trove --progname metrix path afm
show trove find sample.afm
show trove find --format "PostScript header" sample.enc
show trove find sample.afm missing.afm
show trove find --all --format cnf texmf.cnf
show trove expand --path '$TEXMF/fonts/{afm,enc}'
echo "# With AFMFONTS='/nowhere;' the empty element stands for the texmf.cnf path:"
(export AFMFONTS='/nowhere;'; show trove path afm)

if [ -x "$bin/metrix" ]; then
  metrix() { "$bin/metrix" "$@"; }
  show metrix sample
  ls -l "$work"
fi

# A real font: Nimbus Roman of Debian's fonts-urw-base35 (make demo installs it), made in one
# command into a raw TFM file and a virtual font with small capitals, ready for TeX: its VPL
# text, its VF file and its TFM file. The map line is printed.
urw=/usr/share/fonts/type1/urw-base35
if [ -x "$bin/metrix" ] && [ -f "$urw/NimbusRoman-Regular.afm" ]; then
  echo "# Nimbus Roman, found along AFMFONTS, with small capitals in a virtual font:"
  export AFMFONTS="$urw"
  show metrix NimbusRoman-Regular -V nimbussc -F nimbus
  ls -l nimbus.tfm nimbussc.vpl nimbussc.vf nimbussc.tfm
  echo "# The start of nimbussc.vpl, the text of what nimbussc.vf and nimbussc.tfm hold:"
  sed -n '1,12p' nimbussc.vpl
  printf '%s\n' '# TeX loads nimbussc.tfm (\font\sc=nimbussc); the DVI driver draws each character' \
    '# as nimbussc.vf says, from nimbus.tfm, which the map line names as the PostScript font.' \
    '# Put the TFM files along TFMFONTS, the VF file along VFFONTS, the map line in the map.'
fi

# A font that has no AFM file: DejaVu Sans of Debian's fonts-dejavu-core (make demo installs
# it), read from its TrueType file along TTFONTS; the map line names the font file.
dejavu=/usr/share/fonts/truetype/dejavu
if [ -x "$bin/metrix" ] && [ -f "$dejavu/DejaVuSans.ttf" ]; then
  echo "# DejaVu Sans from its TrueType file, with its kerns and ligatures in a virtual font:"
  export TTFONTS="$dejavu"
  show metrix DejaVuSans.ttf -v dejavu rdejavu
  ls -l rdejavu.tfm dejavu.vpl
  echo "# Some of its kerns in dejavu.vpl:"
  grep -m 8 -A 4 '(LABEL C A)' dejavu.vpl
fi

# Nimbus Roman's virtual font installed into a texmf tree in one command: a temporary tree
# here, ~/texmf (TEXMFHOME) for you.
if [ -x "$bin/metrix" ] && [ -f "$urw/NimbusRoman-Regular.afm" ]; then
  echo "# Installed into the tree that TEXMFHOME names, with its ls-R written afresh:"
  export TEXMFHOME="$work/texmf-home"
  # The drivers' map path of this demonstration: the map files of that tree.
  export TEXFONTMAPS="$TEXMFHOME/fonts/map//"
  (export T1FONTS="$urw"; show metrix NimbusRoman-Regular -a -V nimbussc -F nimbus)
  if [ -f "$dejavu/DejaVuSans.ttf" ]; then
    echo "# A TrueType font goes in with its font file:"
    show metrix DejaVuSans.ttf -a rdejavu
  fi
  echo "# A new process finds the installed fonts through the tree's ls-R alone:"
  (export TEXMFDBS="$TEXMFHOME" TFMFONTS="!!$TEXMFHOME/fonts/tfm//" VFFONTS="!!$TEXMFHOME/fonts/vf//"
   export TROVE_SHM_NAME="trove-demo-find-$$"
   show trove find nimbus.tfm nimbussc.tfm nimbussc.vf)
  show cat "$TEXMFHOME/fonts/map/dvips/metrix/metrix.map"
fi
