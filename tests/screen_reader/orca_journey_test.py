#!/usr/bin/python3
"""A Singletrack production with the real Orca, as a blind user makes it.

Runs the main window against the local test service (journey_program) under
a headless Orca (orca_harness.py), works it from the keyboard only, and reads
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

import orca_harness
from orca_harness import presented, read, wait_for

QUESTION = "The app will upload"


class Journey:
    def __init__(self, session, requests):
        self.session = session
        self.requests = requests
        self.failures = []

    def expect(self, condition, what):
        if not condition:
            self.failures.append(what + "\n  Orca since the step began:\n    " +
                                 presented(self.session.since_mark()).replace("\n", "\n    "))
        return condition

    def step(self, what, keys, spoken, seconds=20):
        """Presses `keys` and expects Orca to speak `spoken` (a regular expression)."""
        self.session.mark()
        self.session.key(*keys)
        return self.expect(self.session.wait_spoken(spoken, seconds) is not None, f"{what}: nothing like '{spoken}'")

    def sent(self, pattern):
        return re.search(pattern, read(self.requests), re.MULTILINE) is not None


def run(session, program):
    work = os.path.join(session.work, "journey")
    recordings = os.path.join(work, "recordings")
    os.makedirs(recordings)
    recording = os.path.join(recordings, "journey-take.wav")
    with open(recording, "wb") as handle:
        handle.write(b"RIFF" + bytes(4096))
    requests = os.path.join(work, "requests.log")
    journey = Journey(session, requests)
    session.start_program([program, requests, work])
    if not session.wait_main_window():
        return 1
    wait_for(lambda: journey.sent(r"^GET /api/presets\.json"), 20)
    time.sleep(1)

    # The chooser closes and the status about the choice must still be heard.
    # The toolkit's chooser speaks its file list; its title is on the braille line.
    session.mark()
    session.key("alt+b")
    journey.expect(wait_for(lambda: session.brailled("Choose audio or video file"), 20),
                   "the file chooser was not presented")
    time.sleep(1)
    session.key("ctrl+l")
    time.sleep(0.5)
    session.type(recording)
    time.sleep(0.5)
    session.mark()
    session.key("Return")
    # Orca echoes every typed key first, which takes a while.
    heard = session.wait_spoken("Selected journey-take.wav.", 40)
    journey.expect(heard is not None, "the status after the chooser closed was not spoken")
    journey.expect(wait_for(lambda: session.brailled("Selected journey-take.wav."), 5),
                   "the status after the chooser closed was not brailled")

    # Tab into the title, which choosing the file filled in.
    journey.step("file name field", ["alt+l"], ".*Selected singletrack file name")
    time.sleep(1)
    journey.step("Tab into the title", ["Tab"], ".*Production title")

    # A settings window is a dialog.
    journey.step("processing settings", ["alt+s"], ".*Singletrack processing settings dialog")
    time.sleep(1)
    session.key("Escape")
    time.sleep(1)

    # The question is read; Escape answers No and nothing is sent.
    journey.step("upload question", ["alt+g"], ".*" + QUESTION, 20)
    time.sleep(1)
    before = read(requests)
    session.key("Escape")
    time.sleep(2)
    journey.expect("POST /api/productions.json" not in read(requests)[len(before):],
                   "Escape on the upload question created a production")

    # Yes this time: the progress window and its first message.
    journey.step("upload question again", ["alt+g"], ".*" + QUESTION, 20)
    time.sleep(1)
    session.mark()
    session.key("Return")
    opened = session.wait_spoken(".*Singletrack production", 10)
    if journey.expect(opened is not None, "the progress window was not spoken"):
        # Nothing long is queued ahead of the first message: the window, its
        # Cancel button and a one-sentence description, then the message.
        creating = session.wait_spoken("Creating the Auphonic production.", 10)
        journey.expect(creating is not None, "the first progress message was not spoken")
        if creating is not None:
            before = session.since_mark().split("SPEECH OUTPUT: 'Creating the Auphonic production.'")[0]
            words = sum(len(m.split()) for m in re.findall(r"SPEECH OUTPUT: '([^']*)'", before))
            journey.expect(words <= 40, f"{words} words were spoken before the first progress message")

    # The end: spoken in full, and still in braille after the focus moved.
    complete = session.wait_spoken(r"Production complete\. 1 output saved automatically in [^']*\.", 90)
    during = session.since_mark()
    first = during.find("SPEECH OUTPUT: 'Creating the Auphonic production.'")
    journey.expect(first >= 0 and "SPEECH OUTPUT: 'Singletrack production progress" not in during[first:],
                   "progress messages were preceded by the progress window's name")
    if journey.expect(complete is not None, "the completion message was not spoken in full"):
        time.sleep(2)
        braille = [l for l in session.since_mark().splitlines() if "BRAILLE LINE" in l]
        last_complete = max((i for i, l in enumerate(braille) if "Production complete" in l), default=-1)
        last_outputs = max((i for i, l in enumerate(braille) if "Available outputs" in l), default=-1)
        journey.expect(last_complete >= 0, "the completion message was never brailled")
        journey.expect(last_complete > last_outputs,
                       "the focus move to Available outputs overwrote the completion braille")
    if journey.failures:
        print("\n".join(journey.failures), file=sys.stderr)
        return 1
    print("Orca presented the whole journey:\n" + presented(read(session.log)))
    return 0


if __name__ == "__main__":
    sys.exit(orca_harness.main(__file__, __doc__, run))
