#!/usr/bin/python3
"""History with the real Orca, worked from the keyboard.

Runs the main window against the local test service (history_program) under
a headless Orca (harness.py) and checks what Orca spoke:

- entering History loads the list by itself, and Orca speaks the list's name
  and its first row, the newest production;
- Alt+L speaks and brailles the list with its shortcut;
- Delete on that row speaks the confirmation, and after Yes (Enter) the
  result of the deletion is spoken.

Usage: orca_history_test.py HISTORY_PROGRAM.
"""
import os
import sys
import time

import harness


def run(session, program):
    work = os.path.join(session.work, "history")
    os.makedirs(work)

    session.start_program([program, work])
    if not session.wait_main_window():
        return None
    time.sleep(1)

    # The notebook has the focus: Right three times reaches History.
    session.mark()
    for _ in range(3):
        session.key("Right")
        time.sleep(0.7)
    session.expect(session.spoken("Production history", seconds=40),
                   "entering History did not speak the list's name")
    session.expect(session.spoken("Morning show", seconds=10), "entering History did not speak the first row")
    time.sleep(1.5)

    # Alt+L from elsewhere: the list's shortcut is heard with its name.
    session.key("Tab")
    time.sleep(3)
    if session.step("Alt+L", ["alt+l"], r"^Production history, Alt\+L", settle=2):
        session.expect(session.brailled(r"Production history, Alt\+L"), "Alt+L is not on the braille line")

    if session.step("the deletion question", ["Delete"], 'Delete "Morning show" from Auphonic'):
        session.step("the result of the deletion", ["Return"], 'Deleted "Morning show" from Auphonic', 30)
    return "Orca presented History"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
