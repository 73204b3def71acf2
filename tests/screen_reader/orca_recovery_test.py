#!/usr/bin/python3
"""Work an earlier session left, with the real Orca, in three starts of the
main window against the local test service (journey_program), reading what
Orca spoke and brailled:

1. A journal that names one production, done at the service meanwhile:
   - the start-up question is spoken in full when it opens, with Yes its
     default button;
   - Escape is never tried here (it answers No; the unit tests cover it);
     Enter answers Yes: the production's outputs are downloaded, "Evening
     show finished; 1 output saved." is spoken and brailled, then the
     summary "Check of unfinished productions finished. ..." after it.
2. A batch of four killed after two files: the Batch section's button is
   heard as "Continue the interrupted batch (2 files left)"; pressed, the
   upload question names 2 files, take3 and take4 are sent in order, and
   the summary counts the whole batch: "Batch finished. 4 completed...".
3. A data folder that takes no files: the sentence saying what cannot be
   saved is spoken once, after the main window, and brailled.

Usage: orca_recovery_test.py JOURNEY_PROGRAM.
"""
import os
import re
import sys
import time

import harness
from harness import utterances
from orca_batch_test import check_batch_heard, hear_batch

# The message box wraps its text; Orca speaks the line breaks as spaces.
QUESTION = (r"1 production from an earlier session was not finished\. Check it at Auphonic and download it if "
            r"it is done\?").replace(" ", r"\s+")
FINISHED = r"Evening show finished; 1 output saved\."
SUMMARY = (r"Check of unfinished productions finished\. 1 production downloaded, 1 output saved, "
           r"0 failed\.")


def run(session, program):
    work, _ = session.start_journey(program, "recovery", TARNWICK_JOURNEY_UNFINISHED="1")
    if not session.expect(session.spoken(QUESTION, seconds=30), "the start-up question was not spoken"):
        return None
    session.expect(session.spoken(r"^Yes push button", seconds=10), "Yes was not the focused default button")
    time.sleep(1)
    session.mark()
    session.key("Return")
    if not session.expect(session.spoken(SUMMARY, seconds=60), "the summary of the check was not spoken"):
        return None
    session.expect(session.brailled(FINISHED, seconds=5), "the finished production was not brailled")
    said = utterances(session.since_mark())
    finished = [i for i, text in enumerate(said) if re.search(FINISHED, text)]
    summary = min(i for i, text in enumerate(said) if re.search(SUMMARY, text))
    session.expect(len(finished) == 1, f"the finished production was spoken {len(finished)} times")
    session.expect(finished and finished[0] < summary, "the summary came before the production's event")
    saved = os.path.join(work, "outputs", "evening.mp3")
    session.expect(os.path.exists(saved), f"{saved} was not downloaded")
    end_program(session)
    if session.failures:
        return None
    if not continue_batch(session, program):
        return None
    end_program(session)
    if not unwritable_data_folder(session, program):
        return None
    return ("Orca presented the check of unfinished productions, the continued batch and the data folder "
            "that takes no files")


def end_program(session):
    session.app.terminate()
    session.app.wait(timeout=20)
    time.sleep(1)


CONTINUE = r"Continue the interrupted batch \(2 files left\)"
BATCH_SUMMARY = r"Batch finished\. 4 completed, 0 failed, and 4 outputs were saved in .+\."


def continue_batch(session, program):
    work, requests = session.start_journey(program, "continued", TARNWICK_JOURNEY_INTERRUPTED_BATCH="1")
    if not session.main_window_ready(requests):
        return False
    session.step("the Batch section", ["ctrl+Next"], "Batch")
    # Its place in the Tab order: after the list and the other buttons.
    session.step("the batch list", ["alt+l"], "Batch files")
    found = False
    for _ in range(8):
        session.mark()
        session.key("Tab")
        # Each stop is heard before the next Tab, however slow Orca is.
        session.spoken(r"push button|table", seconds=10)
        time.sleep(0.3)
        if session.spoken(CONTINUE + r" push button"):
            found = True
            break
    if not session.expect(found, "Tab never reached the continue button"):
        return False
    time.sleep(1)
    session.expect(session.times_spoken(CONTINUE) == 1,
                   "the continue button was read more than once")
    session.step("the upload question", ["Return"], "The app will upload 2 batch files")
    time.sleep(1)
    said = hear_batch(session, BATCH_SUMMARY)
    if said is None:
        return False
    # Two short files: on a quick machine they are done while their first
    # messages are still being spoken, before a progress window is due.
    check_batch_heard(session, said, ["take3", "take4"], BATCH_SUMMARY, window_needed=False)
    session.expect(not any(re.search(r"take[12]\.wav", text) for text in said), "a file already done was sent again")
    for name in ("take3.mp3", "take4.mp3"):
        path = os.path.join(work, "outputs", name)
        session.expect(os.path.exists(path), f"{path} was not downloaded")
    return not session.failures


UNSAVED = (r"Nothing can be saved in Tarnwick's data folder .+: Not a directory\. Changed settings, a new API key "
           r"and the record of unfinished productions will not be kept\.")


def unwritable_data_folder(session, program):
    # A data home below a regular file: no folder can be made there.
    blocker = os.path.join(session.work, "a file")
    with open(blocker, "w") as handle:
        handle.write("not a folder")
    session.start_journey(program, "unwritable", XDG_DATA_HOME=os.path.join(blocker, "share"))
    if not session.wait_main_window():
        return False
    if not session.expect(session.spoken(UNSAVED, seconds=20), "what cannot be saved was not spoken"):
        return False
    session.expect(session.brailled(r"Nothing can be saved in Tarnwick's data folder", seconds=10),
                   "what cannot be saved was not brailled")
    time.sleep(2)
    said = utterances(session.since_mark())
    told = [i for i, text in enumerate(said) if re.search(UNSAVED, text)]
    window = min(i for i, text in enumerate(said) if re.search("Main sections|Singletrack page tab", text))
    session.expect(len(told) == 1, f"what cannot be saved was spoken {len(told)} times")
    session.expect(told and window < told[0], "what cannot be saved came before the main window")
    end_program(session)
    return not session.failures


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
