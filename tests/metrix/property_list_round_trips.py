#!/usr/bin/python3
"""Property lists both ways on every AFM file of a directory.

For each font and option set (-v, -V, -T latin1 -v, octal codes, and re-encoded, extended and
slanted small capitals, each with -F): the VPL file that metrix writes, compiled by metrix,
gives the VF and TFM files of -F byte for byte; and --show of the raw TFM file, of the virtual
font's TFM file and of the VF file, compiled back, gives the same bytes again.
"""
import os
import subprocess
import sys
import tempfile

from urw_afm_runs import check_every_afm

OPTION_SETS = [
    ["-v", "out", "-F"],
    ["-V", "out", "-F"],
    ["-T", "metrix-out-latin1.enc", "-v", "out", "-F"],
    ["-V", "out", "-F", "-O"],
    ["-p", "metrix-out-latin1.enc", "-t", "metrix-out-ligkern.enc", "-e", "1.1", "-s", ".2",
     "-V", "out", "-F"],
]


class Failure(Exception):
    pass


def metrix_run(ctx, work, *argv):
    env = dict(os.environ, AFMFONTS=ctx.afm_dir, TEXPSHEADERS=ctx.enc_dir, TFMFONTS=".",
               VFFONTS=".", TROVE_SHM_NAME="metrix-pl-%d" % os.getpid())
    done = subprocess.run([ctx.metrix] + list(argv), cwd=work, env=env, capture_output=True,
                          timeout=60)
    if done.returncode != 0 or done.stderr:
        raise Failure("metrix %s: exit %d: %s" % (" ".join(argv), done.returncode,
                                                  done.stderr.decode("latin-1").strip()))
    return done.stdout


def same(work, a, b):
    with open(os.path.join(work, a), "rb") as fa, open(os.path.join(work, b), "rb") as fb:
        if fa.read() != fb.read():
            raise Failure("%s differs from %s" % (a, b))


def show_and_compile(ctx, work, shown, kind, out):
    text = metrix_run(ctx, work, "--show", shown)
    with open(os.path.join(work, out + "." + kind), "wb") as f:
        f.write(text)
    metrix_run(ctx, work, out + "." + kind)


def check_one(ctx, afm, options):
    base = os.path.splitext(afm)[0]
    with tempfile.TemporaryDirectory() as work:
        try:
            metrix_run(ctx, work, afm, *options)
            metrix_run(ctx, work, "out.vpl", "again")
            same(work, "again.vf", "out.vf")
            same(work, "again.tfm", "out.tfm")
            show_and_compile(ctx, work, base + ".tfm", "pl", "rawshown")
            same(work, "rawshown.tfm", base + ".tfm")
            show_and_compile(ctx, work, "out.tfm", "pl", "tfmshown")
            same(work, "tfmshown.tfm", "out.tfm")
            show_and_compile(ctx, work, "out.vf", "vpl", "vfshown")
            same(work, "vfshown.vf", "out.vf")
            same(work, "vfshown.tfm", "out.tfm")
        except Failure as e:
            return str(e)
    return None


def errors_of(ctx, afm, options):
    error = check_one(ctx, afm, options)
    return [error] if error else []


if __name__ == "__main__":
    sys.exit(check_every_afm(OPTION_SETS, errors_of))
