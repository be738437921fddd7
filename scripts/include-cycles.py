#!/usr/bin/env python3
"""Checks the arrows between the source folders and between the modules of each folder.

A module is a header with the .cpp files that implement it (NAME.h, NAME.cpp and NAME_*.cpp
of one folder). Module A uses module B when a file of A includes B's header. Reports, and
exits 1 on: a folder that includes a folder it may not use, and a circle of modules inside a
folder (A uses B, ..., B uses A).
"""
import os
import re
import sys

# What each folder may include besides itself: the folders below it.
ALLOWED = {
    "fontfile": set(),
    "texfont": set(),
    "pdf": set(),
    "proof": {"doctor", "fontfile", "texfont", "pdf", "platform", "trove"},
    "doctor": {"fontfile", "texfont", "trove"},
    "metrix": {"doctor", "fontfile", "texfont", "proof", "platform", "trove"},
    # The family installer runs over the converter; nothing includes it.
    "family": {"metrix", "doctor", "proof", "fontfile", "texfont", "pdf", "platform", "trove"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def module_of(folder, file_name, headers):
    stem = os.path.splitext(file_name)[0]
    while stem not in headers and "_" in stem:
        stem = stem.rsplit("_", 1)[0]
    return stem if stem in headers else os.path.splitext(file_name)[0]


def check_folder(src, folder, problems):
    path = os.path.join(src, folder)
    files = sorted(f for f in os.listdir(path) if f.endswith((".h", ".cpp")))
    headers = {os.path.splitext(f)[0] for f in files if f.endswith(".h")}
    uses = {}
    for f in files:
        with open(os.path.join(path, f), encoding="utf-8") as stream:
            text = stream.read()
        mine = module_of(folder, f, headers)
        for inc in INCLUDE.findall(text):
            top = inc.split("/", 1)[0] if "/" in inc else folder
            if top != folder and top not in ALLOWED.get(folder, {top}):
                problems.append(f"{folder}/{f} includes {inc}")
            if top == folder and "/" in inc:
                other = os.path.splitext(inc.split("/", 1)[1])[0]
                if other != mine:
                    uses.setdefault(mine, set()).add(other)
    return uses


def cycles(uses):
    found, state = [], {}

    def visit(node, stack):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(uses.get(node, ())):
            if state.get(nxt) == "open":
                found.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, stack)
        stack.pop()
        state[node] = "done"

    for node in sorted(uses):
        if node not in state:
            visit(node, [])
    return found


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    problems = []
    for folder in sorted(ALLOWED):
        if not os.path.isdir(os.path.join(src, folder)):
            continue
        for circle in cycles(check_folder(src, folder, problems)):
            problems.append(f"{folder}: circle " + " -> ".join(circle))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
