#!/usr/bin/python3
"""History with the real Orca, worked from the keyboard.

Runs the main window against the local test service (history_program) under
a headless Orca (orca_harness.py) and checks what Orca spoke:

- entering History loads the list by itself, and Orca speaks the list's name
  and its first row, the newest production;
- Delete on that row speaks the confirmation, and after Yes (Enter) the
  result of the deletion is spoken.

Usage: orca_history_test.py HISTORY_PROGRAM.
"""
import os
import sys
import time

import orca_harness
from orca_harness import presented, read


def run(session, program):
    work = os.path.join(session.work, "history")
    os.makedirs(work)
    failures = []

    def expect(found, what):
        if found is None:
            failures.append(what + "\n  Orca since the step began:\n    " +
                            presented(session.since_mark()).replace("\n", "\n    "))
        return found is not None

    session.start_program([program, work])
    if not session.wait_main_window():
        return 1
    time.sleep(1)

    # The notebook has the focus: Right three times reaches History.
    session.mark()
    for _ in range(3):
        session.key("Right")
        time.sleep(0.7)
    expect(session.wait_spoken(".*Production history", 40), "entering History did not speak the list's name")
    expect(session.wait_spoken(".*Morning show", 10), "entering History did not speak the first row")
    time.sleep(1.5)

    session.mark()
    session.key("Delete")
    if expect(session.wait_spoken('.*Delete "Morning show" from Auphonic', 20),
              "the deletion question was not spoken"):
        time.sleep(1)
        session.mark()
        session.key("Return")
        expect(session.wait_spoken('.*Deleted "Morning show" from Auphonic', 30),
               "the result of the deletion was not spoken")

    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    print("Orca presented History:\n" + presented(read(session.log)))
    return 0


if __name__ == "__main__":
    sys.exit(orca_harness.main(__file__, __doc__, run))
