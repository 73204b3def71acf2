#!/usr/bin/python3
"""A four-file batch with the real Orca, from the upload question to its summary.

Runs the main window against the local test service (journey_program) under
a headless Orca (harness.py), adds four recordings to the Batch section from
the keyboard, starts the batch and reads what Orca spoke and brailled:

- each file's events are spoken once each, in their order: "Batch file {n}
  of 4: {file}.", "{file} is processing at Auphonic.", "{file} finished; 1
  output saved."; the files begin in list order;
- the first upload loses its connection part of the way: "Connection lost
  while uploading take1.wav. Trying again in 5 seconds (attempt 2 of 4)." is
  spoken once, and the file still completes (no word of the network
  library's);
- nothing of it comes after "Batch finished. 4 completed...", which is spoken
  and brailled;
- the progress window is named once, and its overview line is never spoken.

Usage: orca_batch_test.py JOURNEY_PROGRAM.
"""
import os
import re
import sys

import harness
from harness import utterances
from orca_lists_test import choose_file, recording

FILES = ["take1", "take2", "take3", "take4"]
SUMMARY = r"Batch finished\. 4 completed, 0 failed, and 4 outputs were saved in .+\."
RETRY = "Connection lost while uploading take1.wav. Trying again in 5 seconds (attempt 2 of 4)."


def events(name, number, count):
    """What a file's run says, in the order it says it."""
    return [f"Batch file {number} of {count}: {name}.wav.", f"{name}.wav is processing at Auphonic.",
            f"{name}.wav finished; 1 output saved."]


def places(said, sentence):
    """Where `sentence` stands in what Orca said: (utterance, offset) of each time."""
    return [(index, match.start()) for index, text in enumerate(said)
            for match in re.finditer(re.escape(sentence), text)]


def add_batch_files(session, recordings, names):
    """Goes to the Batch section and adds the recordings `names` one by one."""
    session.step("the Batch section", ["ctrl+Next"], "Batch")
    for count, name in enumerate(names, 1):
        ready = f"{count} files? (is|are) ready for batch processing"
        choose_file(session, ["alt+b"], "Choose files for batch processing", recording(recordings, name),
                    f"adding {name}", f"^({ready}|Batch files\\.)")


def hear_batch(session, summary):
    """Answers the upload question with Return; what Orca said until the
    batch's `summary`, which must also be brailled; None if it never came."""
    session.mark()
    session.key("Return")
    if not session.expect(session.spoken(summary, seconds=120), "the batch summary was not spoken"):
        return None
    session.expect(session.brailled(r"Batch finished\. \d+ completed", seconds=10),
                   "the batch summary was not brailled")
    return utterances(session.since_mark())


def check_batch_heard(session, said, names, summary, window_needed=True):
    """Each file of `names` (the files the run sent, in list order) heard
    with its events once each (one of them may be said again after the
    progress window that cut it off), in their order and before the
    summary; the files begun in list order; the progress window named once
    (at most once when not `window_needed`: a short run may end while its
    first messages are still being spoken, and then no window opens) and its
    overview line never spoken."""
    summary_at = min(i for i, text in enumerate(said) if re.search(summary, text))
    # A progress window that opens while a message is still being spoken
    # cuts it off and says it again after its own reading: one, at most.
    window_at = next((i for i, text in enumerate(said) if "Batch processing progress dialog" in text), None)
    said_again = []
    firsts = []
    for number, name in enumerate(names, 1):
        order = []
        for sentence in events(name, number, len(names)):
            found = places(said, sentence)
            if len(found) == 2 and window_at is not None and found[0][0] < window_at < found[1][0]:
                said_again.append(found[1][0])
                found = found[:1]
            session.expect(len(found) == 1, f"\"{sentence}\" was spoken {len(found)} times")
            order.append(found[0] if found else None)
        if None in order:
            continue
        session.expect(order == sorted(order), f"the events of {name}.wav were spoken out of order: {order}")
        session.expect(order[-1][0] < summary_at, f"\"{name}.wav finished\" came after the summary")
        firsts.append(order[0])
    session.expect(firsts == sorted(firsts), "the files did not begin in list order")
    # The batch joins messages that come together into one.
    again = sorted(set(said_again))
    session.expect(len(again) <= 1, f"more than one message was said again after the window: "
                   f"{[said[i] for i in again]}")
    session.expect(not any(re.search(r"files? processing at Auphonic", text) for text in said),
                   "the overview line was spoken")
    named = [text for text in said if "Batch processing progress" in text]
    allowed = [["Batch processing progress dialog."]] + ([] if window_needed else [[]])
    session.expect(named in allowed, f"the progress window was not named once: {named}")


def run(session, program):
    work, requests = session.start_journey(program, "batch", TARNWICK_JOURNEY_CUT_UPLOAD="1")
    recordings = os.path.join(work, "recordings")
    if not session.main_window_ready(requests):
        return None

    add_batch_files(session, recordings, FILES)
    session.step("the upload question", ["alt+g"], "The app will upload 4 batch files")

    said = hear_batch(session, SUMMARY)
    if said is None:
        return None
    check_batch_heard(session, said, FILES, SUMMARY)
    retries = places(said, RETRY)
    session.expect(len(retries) == 1, f"the retry sentence was spoken {len(retries)} times")
    session.expect(not any(re.search(r"Send failure|Broken pipe|transfer closed", text) for text in said),
                   "the network library's words were spoken")
    return "Orca presented the batch and its retried upload"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
