#!/usr/bin/python3
"""The Multitrack track list and the end of a batch with the real Orca.

Runs the main window against the local test service (journey_program) under
a headless Orca (orca_harness.py), works it from the keyboard only, and reads
what Orca spoke and brailled:

- two tracks added through the file chooser: the list or its status is spoken;
- moving through the list speaks each row, and the row the focus rests on is
  then spoken with the number of selected rows, also after Control with the
  Down Arrow moved the focus without selecting;
- a one-file batch ends with its summary spoken and brailled.

Usage: orca_lists_test.py JOURNEY_PROGRAM.
"""
import os
import sys
import time

import orca_harness
from orca_harness import presented, read, wait_for

ROW = "{name}; preset role; preset compression; preset gain; preset processing; {name}.wav"


class Checks:
    def __init__(self, session):
        self.session = session
        self.failures = []

    def expect(self, condition, what):
        if not condition:
            self.failures.append(what + "\n  Orca since the step began:\n    " +
                                 presented(self.session.since_mark()).replace("\n", "\n    "))
        return condition

    def spoken(self, what, pattern, seconds=20):
        return self.expect(self.session.wait_spoken(pattern, seconds) is not None, f"{what}: nothing like '{pattern}'")

    def choose_file(self, title, path):
        """Answers the file chooser by typing the path into its location field."""
        self.expect(wait_for(lambda: self.session.brailled(title), 20), f"the file chooser \"{title}\" was not presented")
        time.sleep(1)
        self.session.key("ctrl+l")
        time.sleep(0.5)
        self.session.type(path)
        time.sleep(0.5)
        self.session.mark()
        self.session.key("Return")


def recording(folder, name):
    path = os.path.join(folder, name + ".wav")
    with open(path, "wb") as handle:
        handle.write(b"RIFF" + bytes(4096))
    return path


def run(session, program):
    work = os.path.join(session.work, "lists")
    recordings = os.path.join(work, "recordings")
    os.makedirs(recordings)
    requests = os.path.join(work, "requests.log")
    checks = Checks(session)
    session.start_program([program, requests, work])
    if not session.wait_main_window():
        return 1
    wait_for(lambda: "GET /api/presets.json" in read(requests), 20)
    time.sleep(1)

    # Control+Page Down moves through the sections.
    session.mark()
    session.key("ctrl+Next")
    time.sleep(1)
    session.key("ctrl+Next")
    checks.spoken("the Multitrack section", ".*Multitrack")
    time.sleep(1)

    for name, ready in (("host", "1 track is ready."), ("guest", "2 tracks are ready.")):
        session.mark()
        session.key("alt+b")
        checks.choose_file("Add audio tracks", recording(recordings, name))
        # Orca echoes every typed key first, which takes a while. The list
        # gets the focus and the status is announced; without a window
        # manager, under load, the screen reader sometimes hears the window
        # become active too late for the status, so the list's focus counts.
        checks.spoken(f"adding {name}", f"({ready}|Tracks\\.)", 40)
        time.sleep(1)

    # The focus is in the list; each row is spoken, then the count where it rests.
    session.mark()
    session.key("Down")
    checks.spoken("Down to the first row",
                  ROW.format(name="host") + ". 1 track selected. Control\\+Space toggles selection.")
    time.sleep(1)
    session.mark()
    session.key("ctrl+Down")
    checks.spoken("Control+Down to the second row",
                  ROW.format(name="guest") + ". 1 track selected. Control\\+Space toggles selection.")
    time.sleep(1)
    session.key("ctrl+space")
    time.sleep(1)
    session.mark()
    session.key("ctrl+Up")
    checks.spoken("Control+Up back to the first row with both selected",
                  ROW.format(name="host") + ". 2 tracks selected. Control\\+Space toggles selection.")
    time.sleep(1)

    # A one-file batch; its summary is spoken when it ends. The list keeps
    # Control+Page Up for itself, so the section changes from the title field.
    session.key("alt+t")
    time.sleep(1)
    session.mark()
    session.key("ctrl+Prior")
    checks.spoken("the Batch section", ".*Batch")
    time.sleep(1)
    session.mark()
    session.key("alt+b")
    checks.choose_file("Choose files for batch processing", recording(recordings, "episode"))
    checks.spoken("adding the batch file", "(1 file is ready for batch processing|Batch files\\.)", 40)
    time.sleep(1)
    session.mark()
    session.key("alt+g")
    checks.spoken("the upload question", ".*The app will upload 1 batch file")
    time.sleep(1)
    session.mark()
    session.key("Return")
    summary = r"Batch finished\. 1 completed, 0 failed, and 1 output was saved in [^']*\."
    if checks.spoken("the batch summary", summary, 90):
        checks.expect(wait_for(lambda: session.brailled("Batch finished. 1 completed"), 10),
                      "the batch summary was not brailled")
    if checks.failures:
        print("\n".join(checks.failures), file=sys.stderr)
        return 1
    print("Orca presented the lists:\n" + presented(read(session.log)))
    return 0


if __name__ == "__main__":
    sys.exit(orca_harness.main(__file__, __doc__, run))
