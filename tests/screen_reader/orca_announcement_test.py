#!/usr/bin/python3
"""The real screen reader hears the status messages.

Starts Orca headless (see orca_harness.py), then the program under test;
presses its focused "Start" button, which sets two status messages; and reads
Orca's debug log: each message must be spoken (SPEECH OUTPUT) and brailled
(BRAILLE LINE), and the focus must still be on the button.

Usage: orca_announcement_test.py PROGRAM.
"""
import sys
import time

import orca_harness
from orca_harness import presented, wait_for

MESSAGES = ["Upload finished for production one.", "Processing complete. Three files downloaded."]


def find_start_button():
    """The program's Start button, as AT-SPI reports it."""
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "Tarnwick":
            def walk(node):
                for child in node:
                    if child is None:
                        continue
                    if child.getRoleName() == "push button" and child.name == "Start":
                        return child
                    found = walk(child)
                    if found is not None:
                        return found
                return None
            return walk(app)
    return None


def run(session, program):
    session.start_program([program])
    # Orca reports the focused button once the window is up.
    if session.wait_spoken(".*Start", 30) is None:
        print("Orca never spoke the focused Start button:\n" + session.since_mark()[-4000:], file=sys.stderr)
        return 1
    time.sleep(1)
    session.mark()
    session.key("space")

    def heard_all():
        text = session.since_mark()
        return all(f"SPEECH OUTPUT: '{m}'" in text and session.brailled(m, text) for m in MESSAGES)
    ok = wait_for(heard_all, 20)
    text = session.since_mark()
    failures = []
    for message in MESSAGES:
        if f"SPEECH OUTPUT: '{message}'" not in text:
            failures.append(f"not spoken: {message}")
        if not session.brailled(message, text):
            failures.append(f"not brailled: {message}")
    button = find_start_button()
    import pyatspi
    if button is None:
        failures.append("the Start button is not in the accessibility tree")
    elif not button.getState().contains(pyatspi.STATE_FOCUSED):
        failures.append("the focus left the Start button")
    if not ok or failures:
        print("\n".join(failures), file=sys.stderr)
        print("Orca log after the key press:\n" + presented(text), file=sys.stderr)
        return 1
    print("Orca spoke and brailled both messages; the focus stayed on Start:\n" + presented(text))
    return 0


if __name__ == "__main__":
    sys.exit(orca_harness.main(__file__, __doc__, run))
