#!/usr/bin/env python3
"""Fails when code in src/ compares a server level with a bare number.

What a level allows is named once, in src/gui/commands/QxServerLevels.h;
a comparison with a literal hides which rule it is and lets the same rule
drift apart (">= 18" here, "> 17" there).  Caught: the level readers and
the level field compared directly, and any variable that was given a
server level and is later compared with a number in the same file.
"""
import pathlib
import re
import sys

OPS = r"(?:>=|<=|==|!=|>|<)"
READER = r"(?:\bQxServerLevel\(\)|\bServerLevel\(\)|\bLevel\(\)|m_ServerLevel(?:\.load\([^()]*\))?|\bserverLevel\b)"
DIRECT = [
    re.compile(READER + r"\s*" + OPS + r"\s*[0-9]+"),
    re.compile(r"\b[0-9]+\s*" + OPS + r"\s*" + READER),
]
# "int level = QxServerLevel();", "f.level = ...m_ServerLevel.load()" and
# the like, also across a line break.
HOLDER = re.compile(
    r"([A-Za-z_][\w.>-]*)\s*=(?!=)[^;{}]*?(?:\bQxServerLevel\(\)|m_ServerLevel\b)"
)


def holders(text):
    names = set()
    return {match.group(1) for match in HOLDER.finditer(text)}


def check(path, text):
    faults = []
    lines = text.splitlines()
    patterns = list(DIRECT)
    for name in holders(text):
        held = re.escape(name)
        patterns.append(re.compile(r"(?<![\w.>])" + held + r"\s*" + OPS + r"\s*[0-9]+\b"))
        patterns.append(re.compile(r"\b[0-9]+\s*" + OPS + r"\s*" + held + r"(?![\w])"))
    for number, line in enumerate(lines, 1):
        code = line.split("//", 1)[0]
        if any(p.search(code) for p in patterns):
            faults.append(f"{path}:{number}: {line.strip()}")
    return faults


def main():
    top = pathlib.Path(__file__).resolve().parent.parent
    roots = [pathlib.Path(arg) for arg in sys.argv[1:]] or [top / "src"]
    faults = []
    for root in roots:
        files = [root] if root.is_file() else sorted(root.rglob("*"))
        for path in files:
            if path.suffix not in (".cpp", ".h"):
                continue
            faults += check(path, path.read_text(encoding="utf-8", errors="replace"))
    if faults:
        print("server level compared with a bare number (name it in QxServerLevels.h):")
        print("\n".join(faults))
        return 1
    print("check-levels: no bare server levels")
    return 0


if __name__ == "__main__":
    sys.exit(main())
