#!/usr/bin/python3
"""The preset actions with the real Orca.

Runs the main window against the local test service (journey_program, whose
account holds the singletrack preset "Journey interviews") under a headless
Orca (harness.py) and works the preset area from the keyboard:

- Shift+F10 on the preset choice: the actions menu is spoken as a menu, the
  Down Arrow speaks its items; Escape closes it and the preset choice is
  spoken again;
- Edit in the menu opens the preset name window: its name and its prompt,
  then the field "Preset name" with the name in it, the prompt spoken once
  and never as the field's name; Escape returns to the preset choice;
- the Delete key on a saved preset: the question is read in full, and
  Escape on it deletes nothing and returns to the preset choice.

Usage: orca_preset_menu_test.py JOURNEY_PROGRAM.
"""
import sys
import time

import harness
from harness import read


def run(session, program):
    _, requests = session.start_journey(program, "presets")
    if not session.main_window_ready(requests, settle=2):
        return None

    # Orca names the choice by its visible label.
    session.step("the preset choice", ["alt+p"], "Singletrack preset")
    # The saved preset rather than the manual entry.
    session.step("choosing the saved preset", ["Down"], "Journey interviews")
    session.step("Shift+F10 opens the menu by its name", ["shift+F10"], "^Preset actions menu")
    session.step("Down to the first item", ["Down"], "Edit selected preset")
    session.step("Down to the second item", ["Down"], "Delete selected preset")
    session.step("Escape closes the menu", ["Escape"], "Singletrack preset")

    # Edit from the menu: the preset name window speaks its prompt once and
    # names its field "Preset name".
    session.key("shift+F10")
    time.sleep(1.5)
    session.step("Down to Edit", ["Down"], "Edit selected preset")
    prompt = r"Enter the new preset name\."
    if session.step("Return on Edit opens the name window", ["Return"], "^Preset name text", settle=3):
        session.expect(session.spoken("^Edit selected preset dialog " + prompt, "^Preset name text",
                                      "^Journey interviews selected"),
                       "the window's name and prompt, then the field and its text, were not heard in order")
        session.expect(session.times_spoken(prompt) == 1,
                       "the prompt was not spoken exactly once")
        session.expect(session.brailled("Preset name Journey interviews"),
                       "the field is not on the braille line by its name")
    session.step("Escape closes the name window", ["Escape"], "Singletrack preset")

    before = read(requests)
    if session.step("Delete asks first", ["Delete"], "Delete the Auphonic preset Journey interviews", settle=2):
        session.expect(session.times_spoken("Delete the Auphonic preset") == 1,
                       "the deletion question was not spoken exactly once")
    session.step("Escape answers No", ["Escape"], "Singletrack preset")
    time.sleep(1)
    session.expect("DELETE " not in read(requests)[len(before):],
                   "Escape on the deletion question deleted the preset")
    return "Orca presented the preset actions"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
