#!/usr/bin/python3
"""A Singletrack production with the real Orca, as a blind user makes it.

Runs the main window against the local test service (journey_program) under
a headless Orca (harness.py), works it from the keyboard only, and reads
what Orca spoke and brailled at each step:

- a status set as the file chooser closes is spoken and brailled;
- Tab into the filled title field speaks the field's name;
- the processing settings window is presented as a dialog;
- the upload question's text is spoken when it opens, and Escape on it sends
  nothing to the service;
- the first progress message follows the progress window with nothing long
  queued ahead of it, and no progress message is preceded by the window's
  name;
- "Production complete..." is spoken in full and is still on the braille
  display after the focus moved to Available outputs.

Usage: orca_journey_test.py JOURNEY_PROGRAM.
"""
import os
import re
import sys
import time

import harness
from harness import braille_lines, read, utterances

QUESTION = "The app will upload"
FIRST_PROGRESS = r"^Creating the Auphonic production\.$"


def run(session, program):
    # The service keeps the recording processing until the test lets it go:
    # a progress window opens only once its work has gone on for a while.
    work, requests = session.start_journey(program, "journey", TARNWICK_JOURNEY_HOLD="journey-take.wav")
    recording = os.path.join(work, "recordings", "journey-take.wav")
    with open(recording, "wb") as handle:
        handle.write(b"RIFF" + bytes(4096))

    def sent(pattern):
        return re.search(pattern, read(requests), re.MULTILINE) is not None

    if not session.main_window_ready(requests):
        return None

    # The chooser closes and the status about the choice must still be heard.
    # The toolkit's chooser speaks its file list; its title is on the braille line.
    session.mark()
    session.key("alt+b")
    session.expect(session.brailled("Choose audio or video file", seconds=20),
                   "the file chooser was not presented")
    time.sleep(1)
    session.key("ctrl+l")
    time.sleep(0.5)
    session.type(recording)
    time.sleep(0.5)
    # Orca echoes every typed key first, which takes a while.
    session.step("the status after the chooser closed", ["Return"], r"^Selected journey-take\.wav\.", 40, 0)
    session.expect(session.brailled(r"Selected journey-take\.wav\.", seconds=5),
                   "the status after the chooser closed was not brailled")

    # Tab into the title, which choosing the file filled in.
    session.step("file name field", ["alt+l"], "Selected singletrack file name")
    session.step("Tab into the title", ["Tab"], "Production title")

    # A settings window is a dialog.
    session.step("processing settings", ["alt+s"], "Singletrack processing settings dialog")
    session.key("Escape")
    time.sleep(1)

    # The question is read, its window named once; Escape answers No and nothing is sent.
    session.step("upload question", ["alt+g"], QUESTION)
    named = session.times_spoken("Confirm Auphonic upload")
    session.expect(named == 1, f"the question's window was named {named} times")
    before = read(requests)
    session.key("Escape")
    time.sleep(2)
    session.expect("POST /api/productions.json" not in read(requests)[len(before):],
                   "Escape on the upload question created a production")

    # Yes this time: the progress window and its first message.
    session.step("upload question again", ["alt+g"], QUESTION)
    if session.step("Yes: the progress window", ["Return"], "Singletrack production", 20, 0):
        # Nothing long is queued ahead of the first message: the window, its
        # Cancel button and a one-sentence description, then the message.
        if session.expect(session.spoken(FIRST_PROGRESS, seconds=10), "the first progress message was not spoken"):
            said = utterances(session.since_mark())
            first = next(i for i, u in enumerate(said) if re.search(FIRST_PROGRESS, u))
            words = sum(len(u.split()) for u in said[:first])
            session.expect(words <= 40, f"{words} words were spoken before the first progress message")
    with open(os.path.join(work, "release"), "w"):
        pass

    # The end: spoken in full, and still in braille after the focus moved.
    complete = session.spoken(r"^Production complete\. 1 output saved automatically in .+\.$", seconds=90)
    said = utterances(session.since_mark())
    first = next((i for i, u in enumerate(said) if re.search(FIRST_PROGRESS, u)), None)
    # The window's name is said once, by itself, as a dialog, and never before a message.
    names = [u for u in said if u.startswith("Singletrack production progress")]
    session.expect(first is not None and names == ["Singletrack production progress dialog."],
                   f"the progress window's name was not said once by itself: {names}")
    if session.expect(complete, "the completion message was not spoken in full"):
        time.sleep(2)
        braille = braille_lines(session.since_mark())
        last_complete = max((i for i, line in enumerate(braille) if "Production complete" in line), default=-1)
        last_outputs = max((i for i, line in enumerate(braille) if "Available outputs" in line), default=-1)
        session.expect(last_complete >= 0, "the completion message was never brailled")
        session.expect(last_complete > last_outputs,
                       "the focus move to Available outputs overwrote the completion braille")
    return "Orca presented the whole journey"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
