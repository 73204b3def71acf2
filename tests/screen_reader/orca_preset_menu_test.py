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
  Escape on it deletes nothing and returns to the preset choice;
- a new API key saved in Options, with the presets answering after 1.5 s:
  "API key saved securely. Loading presets now." is spoken and nothing
  interrupts Orca (its "Interrupting presentation") before the sentence has
  had time to be said, nor is a window presented before then; with the
  presets answering at once, no "Loading presets" window is presented.

Usage: orca_preset_menu_test.py JOURNEY_PROGRAM.
"""
import datetime
import os
import re
import sys
import time

import harness
from harness import read, utterances

KEY_SAVED = "API key saved securely. Loading presets now."
# Orca's default rate says about fifteen characters a second.
SECONDS_PER_CHARACTER = 0.065
STAMP = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) - ")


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
    saved_key_heard(session, os.path.dirname(requests))
    return "Orca presented the preset actions and the saved key's status"


def stamp(line):
    found = STAMP.match(line)
    return datetime.datetime.strptime(found.group(1), "%H:%M:%S.%f") if found else None


def first_interruption_after(log_text, text):
    """The seconds from Orca's speaking `text` to its next interruption of
    speech, and the utterances in between; None seconds when none came."""
    lines = log_text.splitlines()
    start = next((i for i, line in enumerate(lines) if "SPEECH OUTPUT" in line and f"'{text}'" in line), None)
    if start is None:
        return None, []
    said_at = stamp(lines[start])
    for index in range(start + 1, len(lines)):
        if "Interrupting presentation" in lines[index] and stamp(lines[index]) is not None:
            between = utterances("\n".join(lines[start + 1:index]))
            return (stamp(lines[index]) - said_at).total_seconds(), between
    return None, utterances("\n".join(lines[start + 1:]))


def window_presented(session):
    """Whether Orca presented the presets' progress window since the mark
    (the status naming the loading is no window)."""
    return session.spoken(r"Loading presets dialog") or session.brailled(r"Loading presets dialog")


def save_key(session, work, presets_delay):
    if presets_delay:
        # Written whole, then named as the program looks for it.
        with open(os.path.join(work, "slow-presets.part"), "w") as handle:
            handle.write(str(presets_delay))
        os.rename(os.path.join(work, "slow-presets.part"), os.path.join(work, "slow-presets"))
        time.sleep(0.5)
    session.type("new-journey-key")
    time.sleep(2)
    session.mark()
    session.key("Return")
    return session.expect(session.spoken(re.escape(KEY_SAVED), seconds=10), "the saved key's status was not spoken")


def saved_key_heard(session, work):
    if not session.step("Options", ["ctrl+comma"], "Auphonic API key", settle=2):
        return
    if save_key(session, work, 1500):
        time.sleep(7)
        seconds, between = first_interruption_after(session.since_mark(), KEY_SAVED)
        needed = len(KEY_SAVED) * SECONDS_PER_CHARACTER
        print(f"Presets after 1.5 s: first interruption {seconds} s after the status; spoken meanwhile: {between}")
        session.expect(seconds is None or seconds >= needed,
                       f"Orca was interrupted {seconds} s after the status, before its last word ({needed:.1f} s)")
        session.expect(not window_presented(session),
                       "a Loading presets window was presented although the presets came before the status "
                       "was said")
    if save_key(session, work, 0):
        time.sleep(5)
        session.expect(not window_presented(session),
                       "a Loading presets window was presented although the presets answered at once")
        print("Presets at once, Orca since Enter:\n" + harness.presented(session.since_mark()))


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
