#!/usr/bin/env python3
"""The layer drawing in docs/contributors.md is the build's: a folder may
include the folders drawn below it, not one beside it, exactly as the
layers' CMake libraries depend on each other.

usage: layout_drawing_check.py GUIDE LAYERS
  GUIDE   docs/contributors.md
  LAYERS  the build's layers, one a line: "NAME: DEPENDENCY;..." (direct ones)
"""
import re
import sys


def drawing(guide):
    """The rows of the first fenced block under "## Layout", top first, each
    the list of layer folders it names."""
    text = open(guide, encoding="utf-8").read()
    section = text.split("\n## Layout", 1)[1]
    block = section.split("```", 2)[1]
    return [re.findall(r"(?:^|\s)([a-z]+)/(?=\s)", line) for line in block.splitlines() if line.strip()]


def main():
    guide, layers_file = sys.argv[1], sys.argv[2]
    depends = {}
    for line in open(layers_file, encoding="utf-8"):
        name, _, deps = line.strip().partition(":")
        depends[name] = {d for d in deps.strip().split(";") if d}
    rows = [row for row in drawing(guide) if row]
    drawn = [folder for row in rows for folder in row]
    problems = []
    if sorted(drawn) != sorted(depends):
        problems.append(f"the drawing names {sorted(drawn)}, the build has the layers {sorted(depends)}")

    def below(folder):
        level = next(i for i, row in enumerate(rows) if folder in row)
        return {f for row in rows[level + 1:] for f in row}

    def reach(folder, seen=None):
        seen = set() if seen is None else seen
        for dep in depends.get(folder, ()):
            if dep not in seen:
                seen.add(dep)
                reach(dep, seen)
        return seen

    for folder in drawn:
        if folder not in depends:
            continue
        drawn_below, built = below(folder) & set(depends), reach(folder)
        for other in sorted(drawn_below - built):
            problems.append(f"{folder}/ is drawn above {other}/ but its library does not depend on {other}'s")
        for other in sorted(built - drawn_below):
            problems.append(f"{folder}/ includes {other}/ in the build, which the drawing does not allow")
    for problem in problems:
        print("FAIL: " + problem)
    if not problems:
        print("ok: " + " over ".join(" | ".join(f + "/" for f in row) for row in rows))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
