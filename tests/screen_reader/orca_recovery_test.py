#!/usr/bin/python3
"""The check of an earlier session's unfinished productions, with the real Orca.

Starts the main window against the local test service (journey_program) with
a journal that names one production, done at the service meanwhile, and reads
what Orca spoke and brailled:

- the start-up question is spoken in full when it opens, with Yes its
  default button;
- Escape is never tried here (it answers No; the unit tests cover it); Enter
  answers Yes: the production's outputs are downloaded, "Evening show
  finished; 1 output saved." is spoken and brailled, then the summary
  "Check of unfinished productions finished. ..." is spoken after it.

Usage: orca_recovery_test.py JOURNEY_PROGRAM.
"""
import os
import re
import sys
import time

import harness
from harness import utterances

# The message box wraps its text; Orca speaks the line breaks as spaces.
QUESTION = (r"1 production from an earlier session was not finished\. Check it at Auphonic and download it if "
            r"it is done\?").replace(" ", r"\s+")
FINISHED = r"Evening show finished; 1 output saved\."
SUMMARY = (r"Check of unfinished productions finished\. 1 production downloaded, 1 output saved, "
           r"0 failed\.")


def run(session, program):
    work = os.path.join(session.work, "recovery")
    os.makedirs(work)
    requests = os.path.join(work, "requests.log")
    session.mark()
    session.start_program([program, requests, work], TARNWICK_JOURNEY_UNFINISHED="1")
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
    return "Orca presented the check of unfinished productions"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
