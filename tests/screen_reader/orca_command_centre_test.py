#!/usr/bin/python3
"""The keyboard map and the Command Centre with the real Orca.

Runs the main window against the local test service (journey_program) under
a headless Orca (harness.py) and checks what is spoken:

- Control+2 speaks the Batch section;
- Control+Shift+C opens the Command Centre and speaks its search field;
- typing "batch" and Down Arrow speaks the first match with its shortcut and
  page; Escape closes the Centre.

Usage: orca_command_centre_test.py JOURNEY_PROGRAM.
"""
import os
import sys
import time

import harness


def run(session, program):
    work = os.path.join(session.work, "commands")
    os.makedirs(os.path.join(work, "recordings"))
    requests = os.path.join(work, "requests.log")

    session.start_program([program, requests, work])
    if not session.wait_main_window():
        return None
    time.sleep(2)

    session.step("Control+2", ["ctrl+2"], "Batch")
    session.step("Control+Shift+C", ["ctrl+shift+c"], "Search commands")
    session.type("batch")
    time.sleep(2)
    session.step("Down Arrow into the matches", ["Down"], r"Select a preset; Alt\+P; Batch")
    session.step("Escape closes the Centre", ["Escape"], "Batch|Main sections")
    return "Orca presented the keyboard map and the Command Centre"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
