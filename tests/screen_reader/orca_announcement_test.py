#!/usr/bin/python3
"""The real screen reader hears the status messages.

Starts Orca headless (see harness.py), then the program under test; presses
its focused "Start" button, which sets two status messages; and reads Orca's
debug log: each message must be spoken (SPEECH OUTPUT) and brailled (BRAILLE
LINE) whole and alone, without the role word "notification" before it, and
the focus must still be on the button.

Usage: orca_announcement_test.py PROGRAM.
"""
import re
import sys
import time

import harness

MESSAGES = ["Upload finished for production one.", "Processing complete. Three files downloaded."]


def run(session, program):
    session.start_program([program])
    # Orca reports the focused button once the window is up.
    if not session.expect(session.spoken("Start", seconds=30), "Orca never spoke the focused Start button"):
        return None
    time.sleep(1)
    first, second = ("^" + re.escape(message) + "$" for message in MESSAGES)
    session.step("Space on Start", ["space"], first)
    session.expect(session.spoken(second, seconds=20), f"not spoken: {MESSAGES[1]}")
    for message in MESSAGES:
        session.expect(session.brailled("^" + re.escape(message) + "$", seconds=5), f"not brailled whole: {message}")
    # The message alone: no role word before it, nothing brailled empty.
    session.expect(not session.spoken(r"^notification\.?$"), "a message was preceded by \"notification\"")
    session.expect(not session.brailled("^$"), "an empty braille line was shown")
    app = harness.find_application("Tarnwick", 10)
    button = harness.find_node(app, "push button", "Start") if app is not None else None
    if session.expect(button is not None, "the Start button is not in the accessibility tree"):
        session.expect(harness.focused(button), "the focus left the Start button")
    return "Orca spoke and brailled both messages; the focus stayed on Start"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
