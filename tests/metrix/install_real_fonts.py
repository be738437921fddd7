#!/usr/bin/python3
"""Installs every AFM file of a directory into one new texmf tree and checks the tree.

Each font is converted with an encoding, a virtual font with small capitals and -a. Afterwards
a fresh process (a shared block of its own, the tree's database trusted: "!!" elements) must
find every installed file through the tree's ls-R, and the tree's map file must hold exactly
one line per font, the line that the conversion printed.
"""
import argparse
import os
import subprocess
import sys
import tempfile


def run(cmd, env, cwd):
    return subprocess.run(cmd, env=env, cwd=cwd, capture_output=True, text=True, timeout=120)


def installed_files(err):
    """The files a run reported as installed, relative names below the tree."""
    return [line[len("installed "):] for line in err.splitlines() if line.startswith("installed ")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--metrix", required=True)
    parser.add_argument("--trove", required=True)
    parser.add_argument("--afm-dir", required=True)
    parser.add_argument("--enc-dir", required=True)
    parser.add_argument("--encoding", default="metrix-out-latin1.enc")
    parser.add_argument("--extra", default="", help="further options, blank-separated")
    args = parser.parse_args()

    afms = sorted(f for f in os.listdir(args.afm_dir) if f.endswith(".afm"))
    if not afms:
        print(f"no AFM files in {args.afm_dir}")
        return 1
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        tree = os.path.join(tmp, "tree")
        work = os.path.join(tmp, "work")
        os.mkdir(work)
        env = dict(os.environ)
        env.update({
            "TROVE_SHM_NAME": f"install-real-{os.getpid()}",
            "TEXMFHOME": tree,
            "AFMFONTS": args.afm_dir,
            "TEXPSHEADERS": args.enc_dir,
            "T1FONTS": args.afm_dir,
        })
        printed = {}
        wanted = []
        for afm in afms:
            base = afm[:-4]
            cmd = [args.metrix, base, "-T", args.encoding, "-V", base + "-sc"]
            cmd += args.extra.split() + ["-a"]
            r = run(cmd, env, work)
            if r.returncode != 0:
                failures.append(f"{afm}: exit {r.returncode}: {r.stderr}")
                continue
            printed[base] = r.stdout
            wanted += installed_files(r.stderr)

        find_env = dict(os.environ)
        find_env.update({
            "TROVE_SHM_NAME": f"install-real-find-{os.getpid()}",
            "TEXMFDBS": tree,
            "TFMFONTS": "!!" + tree + "/fonts/tfm//",
            "VFFONTS": "!!" + tree + "/fonts/vf//",
            "T1FONTS": "!!" + tree + "/fonts/type1//",
            "TEXPSHEADERS": "!!" + tree + "/fonts/enc//",
            "TEXFONTMAPS": "!!" + tree + "/fonts/map//",
        })
        formats = {".tfm": "tfm", ".vf": "vf", ".t1": "type1 fonts", ".enc": "PostScript header",
                   ".map": "map"}
        for path in sorted(set(wanted)):
            fmt = formats[os.path.splitext(path)[1]]
            r = run([args.trove, "find", "--format", fmt, os.path.basename(path)], find_env, work)
            if r.stdout != path + "\n":
                failures.append(f"trove find {os.path.basename(path)}: {r.stdout!r} {r.stderr!r}")

        with open(os.path.join(tree, "fonts/map/dvips/metrix/metrix.map")) as f:
            lines = f.read().splitlines(keepends=True)
        if sorted(lines) != sorted(printed.values()):
            failures.append(f"metrix.map holds {len(lines)} lines, not one for each of {len(printed)} fonts")

    for failure in failures:
        print(failure)
    print(f"{len(afms)} fonts installed, {len(set(wanted))} files found, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
