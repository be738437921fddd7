#!/bin/sh
# The Linux Libertine family (R, RI, RB, RBI) installed with one metrix-family command, T1
# and TS1, as whole processes: into a fresh tree each time, and again over the installed
# family (best of 9 each). The goal is under 1 s. Prints the conversions made (the VF files:
# 4 fonts x 2 encodings x the figure styles, and the small capitals where the converter takes
# -f smcp). Usage: bench/family_install.sh BUILD_DIR. Exits non-zero when the goal is missed.
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
fonts=/usr/share/fonts/opentype/linux-libertine
[ -f "$fonts/LinLibertine_R.otf" ] || { echo "fonts-linuxlibertine is missing (scripts/deps)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
export TROVE_SHM_NAME="family-bench-$$" TMP="$work"
/usr/bin/python3 - "$build/bin/metrix-family" "$fonts" "$work" <<'PY'
import os, shutil, subprocess, sys, time

program, fonts, work = sys.argv[1:4]
RUNS = 9
tree = os.path.join(work, "tree")
cmd = [program, "--encodings", "T1,TS1", "libertine"] + [
    os.path.join(fonts, "LinLibertine_%s.otf" % s) for s in ("R", "RI", "RB", "RBI")]
env = dict(os.environ, TEXMFHOME=tree)


def once():
    start = time.perf_counter()
    subprocess.run(cmd, env=env, cwd=work, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


fresh, again = [], []
for _ in range(RUNS):
    shutil.rmtree(tree, ignore_errors=True)
    fresh.append(once())
    again.append(once())
vfs = os.listdir(os.path.join(tree, "fonts/vf/metrix/libertine"))
files = sum(len(f) for _, _, f in os.walk(tree))
f, a = min(fresh), min(again)
print("libertine: %d conversions, %d files in the tree; fresh tree %.0f ms, again %.0f ms "
      "(goal under 1000 ms)" % (len(vfs), files, f * 1e3, a * 1e3))
if max(f, a) >= 1.0:
    print("  FAIL: 1 s or more")
    sys.exit(1)
PY
