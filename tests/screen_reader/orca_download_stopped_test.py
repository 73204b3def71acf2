#!/usr/bin/python3
"""A batch whose download the network cuts, cancelled in the wait before the
next attempt, with the real Orca.

Runs the main window against the local test service (journey_program), which
closes the connection of the first output's download part of the way, sends
one recording as a batch from the keyboard, presses Cancel operation as the
retry sentence is heard, and reads what Orca spoke and brailled:

- the retry sentence is spoken once (or again after the progress window
  that cut it off), and no words of the network library's;
- the file is said to have finished at Auphonic with its download stopped
  and where the rest comes from, never as "finished; 0 outputs saved";
- the batch's cancelled end follows it, spoken and brailled;
- the service received one download and nothing after it.

Usage: orca_download_stopped_test.py JOURNEY_PROGRAM.
"""
import os
import re
import sys
import time

import harness
from harness import read, utterances
from orca_batch_test import add_batch_files, places

RETRY = "Connection lost while downloading take1.mp3. Trying again in 10 seconds (attempt 2 of 4)."
STOPPED = ("take1.wav finished at Auphonic; downloading stopped with 0 outputs saved. The check of unfinished "
           "productions downloads the rest when Tarnwick next starts.")
CANCELLED = r"Batch cancelled safely\. 1 completed, 0 failed, and 0 outputs were saved in .+ before cancellation\."


def run(session, program):
    work, requests = session.start_journey(program, "download-stopped", TARNWICK_JOURNEY_CUT_DOWNLOAD="1")
    if not session.main_window_ready(requests):
        return None
    add_batch_files(session, os.path.join(work, "recordings"), ["take1"])
    session.step("the upload question", ["alt+g"], "The app will upload 1 batch file")
    session.mark()
    session.key("Return")
    if not session.expect(session.spoken(re.escape(RETRY), seconds=120), "the retry sentence was not spoken"):
        return None
    # Cancel operation, which has the focus once the progress window is up
    # (a key pressed before it opens only asks for the window).
    if not session.expect(session.spoken("Cancel operation push button", seconds=10),
                          "the progress window did not open"):
        return None
    time.sleep(0.5)
    session.key("space")
    if not session.expect(session.spoken(re.escape(STOPPED), CANCELLED, seconds=30),
                          "the stopped download and the cancelled batch were not spoken in turn"):
        return None
    session.expect(session.brailled(CANCELLED, seconds=10), "the cancelled batch was not brailled")
    said = utterances(session.since_mark())
    # The progress window that opened as it was spoken cut it off: it is said again after the window.
    retries = places(said, RETRY)
    window = [i for i, text in enumerate(said) if "Batch processing progress dialog" in text]
    said_again = len(retries) == 2 and len(window) == 1 and retries[0][0] < window[0] < retries[1][0]
    session.expect(len(retries) == 1 or said_again, f"the retry sentence was spoken {len(retries)} times")
    session.expect(len(places(said, STOPPED)) == 1, "the stopped download was not spoken once")
    session.expect(not any(re.search(r"take1\.wav finished;", text) for text in said),
                   "the file was said to have finished with its outputs saved")
    session.expect(not any(re.search(r"Recv failure|transfer closed|Partial file", text) for text in said),
                   "the network library's words were spoken")
    downloads = re.findall(r"^GET /download/\S+$", read(requests), re.MULTILINE)
    session.expect(len(downloads) == 1, f"{len(downloads)} downloads were asked for, not one")
    return "Orca presented the download stopped in its wait and where the rest comes from"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
