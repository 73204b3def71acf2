#!/usr/bin/env python3
"""The floors of src/: the real tree keeps to them, and the check fails on
each kind of wrong include planted in a copy of it."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "scripts" / "check_floors.py"

# (what is planted, file, line added, words the report must contain)
PLANTED = [
    ("an include from a floor above", "service/track.cpp", '#include "app/main_frame.h"',
     ["service/track.cpp", "app/main_frame.h", "app floor", "service floor"]),
    ("a window file below the ui floor", "choices/track_list.cpp", '#include "ui/naming.h"',
     ["choices/track_list.cpp", "ui floor"]),
    ("a run below the texts made from records", "record_texts/history_list.cpp", '#include "runs/journal.h"',
     ["record_texts/history_list.cpp", "runs floor", "record texts floor"]),
    ("a text made from records below the choices", "choices/batch_files.cpp",
     '#include "record_texts/report_text.h"', ["choices/batch_files.cpp", "record texts floor"]),
    ("a toolkit header on a window-free floor", "settings/preferences.cpp", "#include <wx/string.h>",
     ["settings/preferences.cpp", "window-free"]),
    ("an operating system's implementation", "service/auphonic_client.cpp",
     '#include "platform/linux/file_key_store.h"', ["service/auphonic_client.cpp", "platform interface"]),
    ("a folder on no floor", "extras/helper.cpp", '#include "base/cancel_flag.h"',
     ["extras/", "no floor"]),
]


def run_check(source):
    return subprocess.run([sys.executable, str(CHECK), str(source)], capture_output=True, text=True)


def main():
    failures = []
    real = run_check(ROOT / "src")
    if real.returncode != 0:
        failures.append("the source tree breaks its floors:\n" + real.stdout)
    for what, file, line, words in PLANTED:
        with tempfile.TemporaryDirectory() as scratch:
            copy = pathlib.Path(scratch) / "src"
            shutil.copytree(ROOT / "src", copy)
            target = copy / file
            target.parent.mkdir(parents=True, exist_ok=True)
            before = target.read_text(encoding="utf-8") if target.exists() else ""
            target.write_text(line + "\n" + before, encoding="utf-8")
            result = run_check(copy)
            if result.returncode != 1:
                failures.append(f"{what}: the check exited {result.returncode}, not 1")
            missing = [word for word in words if word not in result.stdout]
            if missing:
                failures.append(f"{what}: the report lacks {missing}:\n{result.stdout}")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{1 + len(PLANTED) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
