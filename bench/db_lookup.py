#!/usr/bin/env python3
"""The yardstick of the database benchmark: read an ls-R into a dict, look a name up."""
import sys

db = {}
top = sys.argv[1][:-4]
current = None
with open(sys.argv[1]) as lines:
    for line in lines:
        line = line.rstrip("\n")
        if line.endswith(":") and line.startswith(("/", "./", ".:")):
            current = top + line[2:-1] + "/" if line.startswith(".") else line[:-1] + "/"
        elif line and current is not None:
            db.setdefault(line, []).append(current)
print(db.get(sys.argv[2]))
