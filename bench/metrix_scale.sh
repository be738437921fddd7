#!/bin/sh
# The converter on synthetic AFM files of three sizes (600 glyphs / 2,000 kern pairs,
# 3,000 / 30,000 and 20,000 / 300,000), as whole processes:
#   - time must grow in proportion to the input (medium to large within twice linear);
#   - the largest must convert with -V at least 30 times faster than fontTools' afmLib
#     merely parses it, in the same run;
#   - peak memory must stay under 4 times the AFM file's size plus 16 MiB.
# Usage: bench/metrix_scale.sh BUILD_DIR   (needs python3-fonttools and time, see
# scripts/deps/metrix.txt). Exits non-zero when a bound is missed.
set -eu
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
export TROVE_SHM_NAME="metrix-bench-$$" AFMFONTS="$work"
for size in "600 2000 small" "3000 30000 medium" "20000 300000 large"; do
  set -- $size
  /usr/bin/python3 "$here/metrix_gen_afm.py" "$1" "$2" "$work/$3.afm"
done
/usr/bin/python3 - "$build/bin/metrix" "$work" <<'PY'
import os, resource, subprocess, sys, time

metrix, work = sys.argv[1], sys.argv[2]
RUNS = 7
cpu_times = {}


def best(cmd):
    # Wall time decides; the processor time (user and system) of the best run is kept beside
    # it, since on a busy machine the wall time of a short process is mostly waiting.
    times = []
    for _ in range(RUNS):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(cmd, cwd=work, check=True, stdout=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        times.append((wall, cpu))
    wall, cpu = min(times)
    cpu_times[tuple(cmd)] = min(c for _, c in times)
    return wall


def peak_kib(cmd):
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, cwd=work, check=True,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE).stderr
    return int(out.decode().strip().splitlines()[-1])


ok = True
rows = {}
for name in ("small", "medium", "large"):
    afm = os.path.join(work, name + ".afm")
    size = os.path.getsize(afm)
    cmd = [metrix, name, "-V", "out"]
    t = best(cmd)
    kib = peak_kib(cmd)
    limit = (4 * size + 16 * 1024 * 1024) // 1024
    rows[name] = (size, t)
    print("%-6s %9d bytes  %8.1f ms  %6.1f ms/MB  peak %6d KiB (limit %6d)"
          % (name, size, t * 1e3, t * 1e3 / (size / 1e6), kib, limit))
    if kib > limit:
        print("  FAIL: peak memory above the limit")
        ok = False
(ms, mt), (ls, lt) = rows["medium"], rows["large"]
growth = (lt / mt) / (ls / ms)
print("medium to large: time x%.1f for input x%.1f (%.2f of linear)" % (lt / mt, ls / ms, growth))
if growth > 2.0:
    print("  FAIL: time grows faster than the input")
    ok = False
parse = best(["/usr/bin/python3", "-c",
              "import sys\nfrom fontTools import afmLib\nafmLib.AFM(sys.argv[1])",
              os.path.join(work, "large.afm")])
print("large: afmLib parse %.1f ms, metrix -V %.1f ms: %.1fx faster (at least 30x wanted)"
      % (parse * 1e3, lt * 1e3, parse / lt))
parse_cpu = min(c for k, c in cpu_times.items() if k[0] == "/usr/bin/python3")
large_cpu = cpu_times[(metrix, "large", "-V", "out")]
print("large, processor time: afmLib %.1f ms, metrix -V %.1f ms: %.1fx (reported, no limit)"
      % (parse_cpu * 1e3, large_cpu * 1e3, parse_cpu / large_cpu))
if parse / lt < 30:
    print("  FAIL: less than 30x faster than afmLib")
    ok = False
sys.exit(0 if ok else 1)
PY
