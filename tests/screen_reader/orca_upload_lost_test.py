#!/usr/bin/python3
"""A Singletrack production whose every upload the network cuts, with the
real Orca (the waits between attempts shortened to 2, 2 and 6 seconds).

Runs the main window against the local test service (journey_program), which
closes the connection of each of the four upload attempts part of the way,
chooses a recording and starts it from the keyboard, and reads what Orca
spoke and brailled:

- each retry sentence is spoken once, in order, and no words of the network
  library's; the progress window opens while the first messages are still
  being spoken, and the one it cut off is said again after the window's
  own reading (or a newer one is);
- the failure is spoken in full, once, after them: the production stays in
  the history, starting again makes a new production, and the next start
  offers to delete this one; it is brailled too;
- the service received one production and four uploads to it, and no start.

Usage: orca_upload_lost_test.py JOURNEY_PROGRAM.
"""
import re
import sys

import harness
from harness import read, utterances
from orca_batch_test import places
from orca_lists_test import choose_file, recording

RETRIES = [f"Connection lost while uploading take1.wav. Trying again in {wait} seconds (attempt {n} of 4)."
           for n, wait in ((2, 2), (3, 2), (4, 6))]
FAILURE = ("Could not upload take1.wav: the connection to Auphonic was lost 4 times. The production stays in "
           "the history; start it again later. Starting again makes a new production; when Tarnwick next "
           "starts, it offers to delete this one.")


def attempt(text):
    """The attempt a message speaks of: 1 for the first upload."""
    number = re.search(r"attempt (\d) of 4", text)
    return int(number.group(1)) if number else 1


def run(session, program):
    work, requests = session.start_journey(program, "upload-lost", TARNWICK_JOURNEY_UPLOAD_LOST="1")
    if not session.main_window_ready(requests):
        return None
    take = recording(f"{work}/recordings", "take1")
    choose_file(session, ["alt+b"], "Choose audio or video file", take, "choosing the recording",
                r"^Selected take1\.wav\.")
    session.step("the upload question", ["alt+g"], "The app will upload")
    session.mark()
    session.key("Return")
    if not session.expect(session.spoken(re.escape(FAILURE), seconds=150), "the failure was not spoken"):
        return None
    session.expect(session.brailled(r"Could not upload take1\.wav: the connection to Auphonic", seconds=10),
                   "the failure was not brailled")
    said = utterances(session.since_mark())
    failure = places(said, FAILURE)
    session.expect(len(failure) == 1, f"the failure was spoken {len(failure)} times")
    # The progress window opens while the first messages are still being
    # spoken and cuts them off: the latest is said again after the window's
    # own reading, unless a newer one came by then.
    window = [i for i, text in enumerate(said) if re.search(r"progress dialog", text)]
    session.expect(len(window) == 1, "the progress window was not presented once")
    heard = []
    for sentence in RETRIES:
        found = places(said, sentence)
        said_again = len(found) == 2 and window and found[0][0] < window[0] < found[1][0]
        session.expect(len(found) == 1 or said_again, f"\"{sentence}\" was spoken {len(found)} times")
        heard += found[:1]
    if window:
        # What the window cut off is said again after its reading, the
        # latest message last: the user ends with where the upload stands.
        ours = [i for i, text in enumerate(said) if re.search(r"Connection lost|Uploading take1", text)]
        last_before = max((i for i in ours if i < window[0]), default=None)
        after = [i for i in ours if i > window[0]]
        session.expect(last_before is not None and after and said[after[-1]] == said[last_before],
                       "the message the window cut off was not said again after it")
    session.expect(heard == sorted(heard) and len(heard) == 3 and failure and heard[-1] < failure[0],
                   "the retries were not spoken in order before the failure")
    session.expect(not any(re.search(r"Send failure|Broken pipe|transfer closed", text) for text in said),
                   "the network library's words were spoken")
    log = read(requests)
    session.expect(log.count("POST /api/productions.json") == 1, "not exactly one production was created")
    session.expect(len(re.findall(r"^POST /api/production/[^/]+/upload\.json$", log, re.MULTILINE)) == 4,
                   "the recording was not sent four times")
    session.expect("/start.json" not in log, "the production was started")
    return "Orca presented the retried upload and its failure in words the user can act on"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
