#!/usr/bin/python3
"""The keyboard map and the Command Centre with the real Orca.

Runs the main window against the local test service (journey_program) under
a headless Orca (orca_harness.py) and checks what is spoken:

- Control+2 speaks the Batch section;
- Control+Shift+C opens the Command Centre and speaks its search field;
- typing "batch" and Down Arrow speaks the first match with its shortcut and
  page; Escape closes the Centre.

Usage: orca_command_centre_test.py JOURNEY_PROGRAM.
"""
import os
import sys
import time

import orca_harness
from orca_harness import presented, read


def run(session, program):
    work = os.path.join(session.work, "commands")
    os.makedirs(os.path.join(work, "recordings"))
    requests = os.path.join(work, "requests.log")
    failures = []

    session.start_program([program, requests, work])
    if not session.wait_main_window():
        return 1
    time.sleep(2)

    session.step("Control+2", ["ctrl+2"], ".*Batch", failures)
    session.step("Control+Shift+C", ["ctrl+shift+c"], ".*Search commands", failures)
    session.type("batch")
    time.sleep(2)
    session.step("Down Arrow into the matches", ["Down"], ".*Select a preset; Alt\\+P; Batch", failures)
    session.step("Escape closes the Centre", ["Escape"], ".*(Batch|Main sections)", failures)
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    print("Orca presented the keyboard map and the Command Centre:\n" + presented(read(session.log)))
    return 0


if __name__ == "__main__":
    sys.exit(orca_harness.main(__file__, __doc__, run))
