#!/usr/bin/python3
"""A batch that ends while the user works in another program, with the real
Orca under openbox.

Runs the main window against the local test service (journey_program), adds
two recordings to the Batch section and starts the batch with the service
holding the second one. Another program (text_window, a GTK window with a
text field) then takes the focus and receives typing; the service lets the
batch finish. Checked from what Orca spoke and brailled and from the other
program's text:

- the end of the batch is spoken and brailled while the other program keeps
  the focus: "Batch finished. 2 completed...", then the note that the report
  waits, "The batch processing report is ready. Switch to Tarnwick to read it.";
- no window of Tarnwick is presented meanwhile, and text typed after the end
  lands in the other program;
- once the user activates Tarnwick's window, the report opens and is read.

Usage: orca_background_test.py JOURNEY_PROGRAM (TARNWICK_TEXT_WINDOW names
the other program).
"""
import os
import subprocess
import sys
import time

import harness
from harness import read, wait_for
from orca_lists_test import choose_file, recording

SUMMARY = r"Batch finished\. 2 completed, 0 failed"
WAITING = r"The batch processing report is ready\. Switch to Tarnwick to read it\."


def activate_main_window(session):
    """Goes back to Tarnwick's main window with Alt+Tab, which openbox
    answers by activating the window used before."""
    session.key("alt+Tab")


def run(session, program):
    work, requests = session.start_journey(program, "background", TARNWICK_JOURNEY_HOLD="take2.wav")
    recordings = os.path.join(work, "recordings")
    if not session.main_window_ready(requests):
        return None
    session.step("the Batch section", ["ctrl+Next"], "Batch")
    for count, name in enumerate(["take1", "take2"], 1):
        ready = f"{count} files? (is|are) ready for batch processing"
        choose_file(session, ["alt+b"], "Choose files for batch processing", recording(recordings, name),
                    f"adding {name}", f"^({ready}|Batch files\\.)")
    session.step("the upload question", ["alt+g"], "The app will upload 2 batch files")
    session.mark()
    session.key("Return")
    if not session.expect(session.spoken(r"take2\.wav is processing at Auphonic", seconds=60),
                          "the held file never reached processing"):
        return None

    # The user goes to another program and writes there.
    notes = os.path.join(session.work, "notes.txt")
    other = subprocess.Popen([os.environ["TARNWICK_TEXT_WINDOW"], notes], env=session.env)
    try:
        if not session.expect(session.spoken(r"Notes", seconds=20), "the other program was not presented"):
            return None
        time.sleep(1)
        session.type("hello ")
        session.expect(wait_for(lambda: read(notes) == "hello ", 10), f"typing missed the other program: "
                       f"{read(notes)!r}")
        time.sleep(1)

        session.mark()
        with open(os.path.join(work, "release"), "w"):
            pass
        session.expect(session.spoken(SUMMARY, WAITING, seconds=60),
                       "the end of the batch and the waiting report were not spoken in order")
        session.expect(session.brailled(SUMMARY, seconds=10), "the end of the batch was not brailled")
        time.sleep(3)
        session.expect(not session.spoken(r"Batch processing report"),
                       "a window of Tarnwick was presented while the other program had the focus")
        session.type("welcome back.")
        session.expect(wait_for(lambda: read(notes) == "hello welcome back.", 10),
                       f"the typing after the batch missed the other program: {read(notes)!r}")

        # Back in Tarnwick: the report opens and is read.
        session.mark()
        activate_main_window(session)
        session.expect(session.spoken(r"Batch processing report", seconds=20),
                       "the report did not open when the user came back")
        session.expect(session.spoken(r"Batch processing report: read only text", seconds=10),
                       "the report's text field was not read")
    finally:
        harness.stop(other)
    return "Orca presented the batch's end in the background and the report on return"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
