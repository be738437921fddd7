#!/usr/bin/env python3
"""Generates a texmf-like tree for the database benchmarks.

db_tree.py ROOT FILES          a tree of FILES files, 100 to a directory, each directory
                               holding a README too (real trees repeat such names)
db_tree.py --ls-r FILE ENTRIES an ls-R of ENTRIES entries for directories that need not exist
"""
import os
import sys


def make_tree(root, files):
    per_dir = 100
    for d in range((files + per_dir - 1) // per_dir):
        path = os.path.join(root, "fonts", "d%03d" % (d // 100), "s%05d" % d)
        os.makedirs(path, exist_ok=True)
        for f in range(per_dir - 1):
            open(os.path.join(path, "f%d_%d.tfm" % (d, f)), "w").close()
        open(os.path.join(path, "README"), "w").close()


def make_ls_r(name, entries):
    per_dir = 100
    with open(name, "w") as out:
        out.write(".:\nfonts\n")
        for d in range((entries + per_dir - 1) // per_dir):
            out.write("\n./fonts/d%03d/s%05d:\nREADME\n" % (d // 100, d))
            out.write("".join("f%d_%d.tfm\n" % (d, f) for f in range(per_dir - 1)))


if __name__ == "__main__":
    if sys.argv[1] == "--ls-r":
        make_ls_r(sys.argv[2], int(sys.argv[3]))
    else:
        make_tree(sys.argv[1], int(sys.argv[2]))
