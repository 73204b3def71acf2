#!/usr/bin/python3
"""The Multitrack track list and the end of a batch with the real Orca.

Runs the main window against the local test service (journey_program) under
a headless Orca (harness.py), works it from the keyboard only, and reads
what Orca spoke and brailled:

- two tracks added through the file chooser: the list or its status is spoken;
- moving through the list speaks each row, and the row the focus rests on is
  then spoken with the number of selected rows, also after Control with the
  Down Arrow moved the focus without selecting;
- a one-file batch ends with its summary spoken and brailled.

Usage: orca_lists_test.py JOURNEY_PROGRAM.
"""
import os
import re
import sys
import time

import harness
from harness import read, wait_for

ROW = "{name}; preset role; preset compression; preset gain; preset processing; {name}.wav"


def focused_row(name, count):
    """The row the focus rests on, then how many rows are selected."""
    return "^" + re.escape(ROW.format(name=name) + f". {count} selected. Control+Space toggles selection.")


def recording(folder, name):
    path = os.path.join(folder, name + ".wav")
    with open(path, "wb") as handle:
        handle.write(b"RIFF" + bytes(4096))
    return path


def choose_file(session, keys, title, path, what, pattern):
    """Opens a file chooser with `keys`, answers it by typing `path` into its
    location field, and expects Orca to speak `pattern` once it closed."""
    session.mark()
    session.key(*keys)
    session.expect(session.brailled(re.escape(title), seconds=20),
                   f"the file chooser \"{title}\" was not presented")
    time.sleep(1)
    session.key("ctrl+l")
    time.sleep(0.5)
    session.type(path)
    time.sleep(0.5)
    # Orca echoes every typed key first, which takes a while.
    return session.step(what, ["Return"], pattern, 40)


def run(session, program):
    work = os.path.join(session.work, "lists")
    recordings = os.path.join(work, "recordings")
    os.makedirs(recordings)
    requests = os.path.join(work, "requests.log")
    session.start_program([program, requests, work])
    if not session.wait_main_window():
        return None
    wait_for(lambda: "GET /api/presets.json" in read(requests), 20)
    time.sleep(1)

    # Control+Page Down moves through the sections.
    session.key("ctrl+Next")
    time.sleep(1)
    session.step("the Multitrack section", ["ctrl+Next"], "Multitrack")

    for name, ready in (("host", "1 track is ready."), ("guest", "2 tracks are ready.")):
        # The list gets the focus and the status is announced; without a
        # window manager, under load, the screen reader sometimes hears the
        # window become active too late for the status, so the list's focus counts.
        choose_file(session, ["alt+b"], "Add audio tracks", recording(recordings, name), f"adding {name}",
                    f"^({re.escape(ready)}|Tracks\\.)")

    # The focus is in the list; each row is spoken, then the count where it rests.
    session.step("Down to the first row", ["Down"], focused_row("host", "1 track"))
    session.step("Control+Down to the second row", ["ctrl+Down"], focused_row("guest", "1 track"))
    session.key("ctrl+space")
    time.sleep(1)
    session.step("Control+Up back to the first row with both selected", ["ctrl+Up"],
                 focused_row("host", "2 tracks"))

    # A one-file batch; its summary is spoken when it ends. The list keeps
    # Control+Page Up for itself, so the section changes from the title field.
    session.key("alt+t")
    time.sleep(1)
    session.step("the Batch section", ["ctrl+Prior"], "Batch")
    choose_file(session, ["alt+b"], "Choose files for batch processing", recording(recordings, "episode"),
                "adding the batch file", r"^(1 file is ready for batch processing|Batch files\.)")
    session.step("the upload question", ["alt+g"], "The app will upload 1 batch file")
    summary = r"^Batch finished\. 1 completed, 0 failed, and 1 output was saved in .+\."
    if session.step("the batch summary", ["Return"], summary, 90, 0):
        session.expect(session.brailled(r"Batch finished\. 1 completed", seconds=10),
                       "the batch summary was not brailled")
    return "Orca presented the lists"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
