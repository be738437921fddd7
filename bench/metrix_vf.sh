#!/bin/sh
# What writing the virtual font directly costs: the large synthetic AFM (20,000 glyphs,
# 300,000 kern pairs) converted with -V, and with -V -F, as whole processes in the same run
# (best of 9, the two alternating). -F may add at most 10% to the -V conversion.
# Usage: bench/metrix_vf.sh BUILD_DIR. Exits non-zero when the bound is missed.
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
export TROVE_SHM_NAME="metrix-vf-bench-$$" AFMFONTS="$work"
/usr/bin/python3 "$here/metrix_gen_afm.py" 20000 300000 "$work/large.afm"
/usr/bin/python3 - "$build/bin/metrix" "$work" <<'PY'
import os, subprocess, sys, time

metrix, work = sys.argv[1], sys.argv[2]
RUNS = 9
plain = [metrix, "large", "-V", "out"]
direct = plain + ["-F"]
times = {"plain": [], "direct": []}
for _ in range(RUNS):
    for name, cmd in (("plain", plain), ("direct", direct)):
        start = time.perf_counter()
        subprocess.run(cmd, cwd=work, check=True, stdout=subprocess.DEVNULL)
        times[name].append(time.perf_counter() - start)
p, d = min(times["plain"]), min(times["direct"])
sizes = {f: os.path.getsize(os.path.join(work, f)) for f in ("out.vpl", "out.vf", "out.tfm")}
print("large: -V %.1f ms, -V -F %.1f ms: -F adds %.1f%% (at most 10%% wanted)"
      % (p * 1e3, d * 1e3, (d / p - 1) * 100))
print("  out.vpl %d bytes, out.vf %d bytes, out.tfm %d bytes"
      % (sizes["out.vpl"], sizes["out.vf"], sizes["out.tfm"]))
if d > p * 1.10:
    print("  FAIL: -F adds more than 10%")
    sys.exit(1)
PY
