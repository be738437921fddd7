#!/usr/bin/python3
"""Converts every AFM file of a directory, and every OpenType and TrueType file of the
directories named, with the Win32 metrix (under Wine) and the POSIX one and checks that both wrote the same files: TFM files byte for byte, text files without regard
to line ends, the same exit status and the same messages. The one difference allowed is the
program's own path, which a VPL file's VTITLE records as the program was started.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

VTITLE_PROGRAM = re.compile(rb"^\(VTITLE Created by \S*?metrix(?:\.exe)? ", re.M)

OPTION_SETS = [
    ["-v", "out"],
    ["-V", "out"],
    ["-T", "metrix-out-latin1.enc", "-v", "out"],
]


def convert(command, afm_dir, enc_dir, afm, options, work, tag):
    # The font's own directory on each of the input paths: AFM, OpenType and TrueType files.
    env = dict(os.environ, AFMFONTS=afm_dir, OPENTYPEFONTS=afm_dir, TTFONTS=afm_dir,
               TEXPSHEADERS=enc_dir,
               TROVE_SHM_NAME="metrix-same-%s-%d" % (tag, os.getpid()))
    run = subprocess.run(command + [afm] + options, cwd=work, env=env, capture_output=True,
                         timeout=120)
    files = {}
    for name in sorted(os.listdir(work)):
        with open(os.path.join(work, name), "rb") as f:
            data = f.read()
        if not name.endswith(".tfm"):
            data = VTITLE_PROGRAM.sub(b"(VTITLE Created by metrix ", data.replace(b"\r\n", b"\n"))
        files[name] = data
    return run.returncode, run.stderr.replace(b"\r\n", b"\n"), files


def differences(posix, win32):
    found = []
    if posix[0] != win32[0]:
        found.append("exit %d on POSIX, %d on Win32" % (posix[0], win32[0]))
    if posix[1] != win32[1]:
        found.append("messages %r on POSIX, %r on Win32" % (posix[1][:200], win32[1][:200]))
    if sorted(posix[2]) != sorted(win32[2]):
        found.append("files %s on POSIX, %s on Win32" % (sorted(posix[2]), sorted(win32[2])))
    for name in sorted(set(posix[2]) & set(win32[2])):
        if posix[2][name] != win32[2][name]:
            found.append("%s differs" % name)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--posix-metrix", required=True)
    parser.add_argument("--win32-metrix", required=True)
    parser.add_argument("--wine", required=True, help="the command that runs a Win32 program")
    parser.add_argument("--afm-dir", required=True)
    parser.add_argument("--enc-dir", required=True)
    parser.add_argument("--font-file-dir", action="append", default=[],
                        help="a directory of .otf and .ttf files to convert as well")
    args = parser.parse_args()
    afm_dir = os.path.abspath(args.afm_dir)
    enc_dir = os.path.abspath(args.enc_dir)
    fonts = sorted(f for f in os.listdir(afm_dir) if f.endswith(".afm")) if os.path.isdir(
        afm_dir) else []
    if not fonts:
        print("no AFM files in %s: install the Debian package fonts-urw-base35" % afm_dir)
        return 1
    inputs = [(afm_dir, f) for f in fonts]
    for d in args.font_file_dir:
        d = os.path.abspath(d)
        found = sorted(f for f in os.listdir(d) if f.endswith((".otf", ".ttf")))
        if not found:
            print("no font files in %s" % d)
            return 1
        inputs += [(d, f) for f in found]
    failed = 0
    for afm_dir, afm in inputs:
        for options in OPTION_SETS:
            with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
                posix = convert([os.path.abspath(args.posix_metrix)], afm_dir, enc_dir, afm,
                                options, a, "posix")
                # Wine reaches this machine's files through drive Z:.
                win32 = convert([args.wine, args.win32_metrix], "Z:" + afm_dir, "Z:" + enc_dir,
                                afm, options, b, "win32")
            found = differences(posix, win32)
            if found:
                failed += 1
                print("FAIL %s %s: %s" % (afm, " ".join(options), "; ".join(found)))
    print("%d fonts, %d option sets, %d differ" % (len(inputs), len(OPTION_SETS), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
