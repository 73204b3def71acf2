#!/usr/bin/env python3
"""Checks that every file of src/ includes only its own floor and the floors
below it, and that the window-free floors include no toolkit header.

Usage: check_floors.py [SOURCE_ROOT]   (default: the src/ beside this script)
Prints one line per wrong include and exits 1 when there is any.
"""
import pathlib
import re
import sys

# The floors, bottom to top: the folders of src/ on each. A file may include
# the folders of its own floor and of every floor below it.
FLOORS = [
    ("base", ["base"]),
    ("platform", ["platform"]),
    ("service", ["service"]),
    ("settings", ["settings"]),
    ("help", ["help"]),
    ("choices", ["choices", "excerpts"]),
    ("record texts", ["record_texts"]),
    ("runs", ["runs", "updates"]),
    ("command line", ["cli"]),
    ("ui", ["ui"]),
    ("feature windows", ["dialogs", "reports", "audition"]),
    ("sections", ["sections"]),
    ("app", ["app"]),
]
# Floors below the ui floor never see the toolkit. The platform floor keeps
# its window facilities in files of their own, so it is checked by the link
# (tarnwick_platform never links the toolkit), not here.
WINDOW_FREE = {"base", "service", "settings", "help", "choices", "record texts", "runs", "command line"}
# The command-line program is a top floor beside the window floors: it sees
# the window-free floors only, and nothing includes it.
TOP_ONLY = {"command line"}
TOOLKIT_HEADER = re.compile(r'#\s*include\s*<(wx|gtk|gdk|atk)/')
PROJECT_INCLUDE = re.compile(r'#\s*include\s*"([^"/]+)/([^"]+)"')
# The operating systems' implementations are reached only through the
# platform interfaces above them.
SYSTEM_FOLDERS = ("platform/linux/", "platform/windows/")

LEVEL = {folder: (index, name) for index, (name, folders) in enumerate(FLOORS) for folder in folders}


def problems(root: pathlib.Path):
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".in") or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        own_folder = relative.split("/", 1)[0]
        if own_folder not in LEVEL:
            if "/" in relative:
                yield f"{relative}: the folder {own_folder}/ is on no floor; add it to FLOORS"
            continue
        own_level, own_floor = LEVEL[own_folder]
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if own_floor in WINDOW_FREE and TOOLKIT_HEADER.search(line):
                yield f"{relative}:{number}: the {own_floor} floor is window-free: {line.strip()}"
            match = PROJECT_INCLUDE.search(line)
            if not match:
                continue
            folder, rest = match.groups()
            target = f"{folder}/{rest}"
            if folder not in LEVEL:
                yield f"{relative}:{number}: {target} is in no floor's folder"
                continue
            level, floor = LEVEL[folder]
            if floor in TOP_ONLY and floor != own_floor:
                yield f"{relative}:{number}: {target} is on the {floor} floor, which nothing else includes"
            if level > own_level:
                yield (f"{relative}:{number}: {target} is on the {floor} floor, "
                       f"above this file's {own_floor} floor")
            if target.startswith(SYSTEM_FOLDERS) and not relative.startswith(target.rsplit("/", 1)[0] + "/"):
                yield f"{relative}:{number}: {target} is an implementation; include its platform interface"


def main(argv):
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src"
    found = list(problems(root))
    for problem in found:
        print(problem)
    if found:
        print(f"{len(found)} include(s) break the floors of {root}")
        return 1
    print(f"Every include of {root} keeps to its floor.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
