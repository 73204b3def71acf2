#!/usr/bin/python3
"""The preset actions with the real Orca.

Runs the main window against the local test service (journey_program, whose
account holds the singletrack preset "Journey interviews") under a headless
Orca (harness.py) and works the preset area from the keyboard:

- Shift+F10 on the preset choice: the actions menu is spoken as a menu, the
  Down Arrow speaks its items; Escape closes it and the preset choice is
  spoken again;
- the Delete key on a saved preset: the question is read in full, and
  Escape on it deletes nothing and returns to the preset choice.

Usage: orca_preset_menu_test.py JOURNEY_PROGRAM.
"""
import os
import sys
import time

import harness
from harness import read, wait_for


def run(session, program):
    work = os.path.join(session.work, "presets")
    os.makedirs(os.path.join(work, "recordings"))
    requests = os.path.join(work, "requests.log")

    session.start_program([program, requests, work])
    if not session.wait_main_window():
        return None
    wait_for(lambda: "GET /api/presets.json" in read(requests), 20)
    time.sleep(2)

    # Orca names the choice by its visible label.
    session.step("the preset choice", ["alt+p"], "Singletrack preset")
    # The saved preset rather than the manual entry.
    session.step("choosing the saved preset", ["Down"], "Journey interviews")
    session.step("Shift+F10 opens the menu by its name", ["shift+F10"], "^Preset actions menu")
    session.step("Down to the first item", ["Down"], "Edit selected preset")
    session.step("Down to the second item", ["Down"], "Delete selected preset")
    session.step("Escape closes the menu", ["Escape"], "Singletrack preset")

    before = read(requests)
    session.step("Delete asks first", ["Delete"], "Delete the Auphonic preset Journey interviews")
    session.step("Escape answers No", ["Escape"], "Singletrack preset")
    time.sleep(1)
    session.expect("DELETE " not in read(requests)[len(before):],
                   "Escape on the deletion question deleted the preset")
    return "Orca presented the preset actions"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
