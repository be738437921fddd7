#!/usr/bin/python3
"""Installs real font families with one metrix-family command each, as a new user would, and
checks the tree through its ls-R alone.

Each family goes into one new tree, twice: the second install must leave the same tree. A fresh process (a shared block of its own, every path
element "!!", so that only the database answers) must then find every .fd file and the
package, every font that a .fd file names, every font that a VF file refers to, and every
encoding file and font program that a map line names. The report lists what is missing.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

# Each family: its fonts, and the .fd files with the shapes of each that the install must
# write (Libertine's small capitals and old-style figures need the converter's -f).
FAMILIES = {
    "nimbus": ("/usr/share/fonts/type1/urw-base35",
               ["NimbusRoman-Regular.afm", "NimbusRoman-Italic.afm", "NimbusRoman-Bold.afm",
                "NimbusRoman-BoldItalic.afm"],
               {"T1nimbus.fd": ["m/n", "m/it", "b/n", "b/it"],
                "TS1nimbus.fd": ["m/n", "m/it", "b/n", "b/it"]}),
    "libertine": ("/usr/share/fonts/opentype/linux-libertine",
                  ["LinLibertine_R.otf", "LinLibertine_RI.otf", "LinLibertine_RB.otf",
                   "LinLibertine_RBI.otf"],
                  {"T1libertine-%s.fd" % f: ["m/n", "m/it", "b/n", "b/it", "m/sc", "m/scit",
                                             "b/sc", "b/scit"] for f in ("LF", "OsF")}),
}
FEATURE_FREE_FDS = {"T1libertine.fd": ["m/n", "m/it", "b/n", "b/it"]}
PROGRAM_FORMATS = {".pfb": "type1 fonts", ".pfa": "type1 fonts", ".t1": "type1 fonts",
                   ".otf": "opentype fonts", ".ttf": "truetype fonts",
                   ".enc": "PostScript header"}


def run(cmd, env, cwd):
    return subprocess.run(cmd, env=env, cwd=cwd, capture_output=True, text=True, timeout=300)


def vf_fonts(path):
    """The names of the fonts a VF file's font definitions refer to."""
    with open(path, "rb") as f:
        data = f.read()
    if data[0] != 247:
        raise ValueError(f"{path}: no VF preamble")
    at = 3 + data[2] + 8
    names = []
    while at < len(data) and 243 <= data[at] <= 246:
        size = data[at] - 242
        at += 1 + size + 12
        area, length = data[at], data[at + 1]
        at += 2
        names.append(data[at + area:at + area + length].decode("ascii"))
        at += area + length
    return names


def finder(trove, tree, work):
    env = dict(os.environ)
    env.update({
        "TROVE_SHM_NAME": f"family-real-find-{os.getpid()}",
        "TEXMFDBS": tree,
        "TEXINPUTS": "!!" + tree + "/tex//",
        "TFMFONTS": "!!" + tree + "/fonts/tfm//",
        "VFFONTS": "!!" + tree + "/fonts/vf//",
        "T1FONTS": "!!" + tree + "/fonts/type1//",
        "OPENTYPEFONTS": "!!" + tree + "/fonts/opentype//",
        "TTFONTS": "!!" + tree + "/fonts/truetype//",
        "TEXPSHEADERS": "!!" + tree + "/fonts/enc//",
        "TEXFONTMAPS": "!!" + tree + "/fonts/map//",
    })

    def find(fmt, name):
        r = run([trove, "find", "--format", fmt, name], env, work)
        return r.stdout.strip() if r.returncode == 0 and r.stdout.strip() else None
    return find


def converter_takes_features(family_program):
    metrix = os.path.join(os.path.dirname(family_program), "metrix")
    return "\n-f " in subprocess.run([metrix, "--help"], capture_output=True, text=True).stdout


def shapes_of(fd_text):
    return set(re.findall(r"\\DeclareFontShape\{[^}]*\}\{[^}]*\}\{([^}]*)\}\{([^}]*)\}\{<-> s\*",
                          fd_text))


def tree_files(tree):
    """Every file below the tree with its bytes."""
    files = {}
    for root, _, names in os.walk(tree):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, tree)] = f.read()
    return files


def check_family(args, family, font_dir, fonts, fds, tmp):
    tree = os.path.join(tmp, family, "tree")
    work = os.path.join(tmp, family, "work")
    os.makedirs(work)
    env = dict(os.environ)
    env.update({"TROVE_SHM_NAME": f"family-real-{os.getpid()}", "TEXMFHOME": tree,
                "T1FONTS": font_dir, "TMP": work})
    command = [args.family, family] + [os.path.join(font_dir, f) for f in fonts]
    r = run(command, env, work)
    if r.returncode != 0:
        return [f"{family}: exit {r.returncode}: {r.stderr}"], 0
    first = tree_files(tree)
    r = run(command, env, work)
    if r.returncode != 0 or tree_files(tree) != first:
        return [f"{family}: installing again gave another tree: {r.stderr}"], 0
    find = finder(args.trove, tree, work)
    missing, checked = [], 0

    def want(fmt, name, why):
        nonlocal checked
        checked += 1
        if find(fmt, name) is None:
            missing.append(f"{family}: {name} ({why}) is not found through ls-R")

    latex = os.path.join(tree, "tex/latex/metrix", family)
    for fd, shapes in fds.items():
        path = os.path.join(latex, fd)
        if not os.path.exists(path):
            missing.append(f"{family}: no {fd}")
            continue
        with open(path) as f:
            have = {"/".join(p) for p in shapes_of(f.read())}
        for shape in shapes:
            if shape not in have:
                missing.append(f"{family}: {fd} declares no font for {shape}")
    for name in sorted(os.listdir(latex)):
        if not name.endswith((".fd", ".sty")):
            continue
        want("tex", name, "the package's file")
        if name.endswith(".fd"):
            with open(os.path.join(latex, name)) as f:
                for font in re.findall(r"\] (\S+)\}\{\}", f.read()):
                    want("tfm", font + ".tfm", "named by " + name)
    vf_dir = os.path.join(tree, "fonts/vf/metrix", family)
    for name in sorted(os.listdir(vf_dir)):
        for font in vf_fonts(os.path.join(vf_dir, name)):
            want("tfm", font + ".tfm", "a font of " + name)
    with open(os.path.join(tree, "fonts/map/dvips/metrix/metrix.map")) as f:
        lines = f.read().splitlines()
    if not lines:
        missing.append(f"{family}: the map file has no lines")
    for line in lines:
        want("tfm", line.split()[0] + ".tfm", "the font of a map line")
        for name in re.findall(r"<(\S+)", line):
            want(PROGRAM_FORMATS[os.path.splitext(name)[1]], name, "named by a map line")
    return missing, checked


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--family", required=True, help="the metrix-family program")
    parser.add_argument("--trove", required=True)
    args = parser.parse_args()
    failures, checked = [], 0
    with tempfile.TemporaryDirectory() as tmp:
        features = converter_takes_features(args.family)
        if not features:
            print("this metrix takes no -f: Libertine is checked without small capitals and "
                  "old-style figures")
        for family, (font_dir, fonts, fds) in FAMILIES.items():
            if not all(os.path.exists(os.path.join(font_dir, f)) for f in fonts):
                failures.append(f"{family}: the fonts are not in {font_dir} (scripts/deps)")
                continue
            if family == "libertine" and not features:
                fds = FEATURE_FREE_FDS
            lost, count = check_family(args, family, font_dir, fonts, fds, tmp)
            failures += lost
            checked += count
    for failure in failures:
        print(failure)
    print(f"{len(FAMILIES)} families installed, {checked} files looked for, "
          f"{len(failures)} missing or failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
