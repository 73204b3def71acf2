#!/usr/bin/python3
"""The Multitrack track list and the end of a batch with the real Orca.

Runs the main window against the local test service (journey_program) under
a headless Orca (harness.py), works it from the keyboard only, and reads
what Orca spoke and brailled:

- three tracks added through the file chooser;
- each arrow key gives one reading of the row (Orca's own), and nothing more
  while the number of selected rows stays the same; two Up Arrows 350 ms
  apart are read in order and the row left first is not read again;
- Control+Space speaks and brailles the changed count, "2 tracks selected.";
- after OK in Mix settings the row that had the focus is read, with the
  result and no "0 tracks selected";
- Alt+L is heard with the list's name, "Tracks, Alt+L";
- the batch's progress window is announced as a dialog, with few words
  before its first message;
- a one-file batch ends with its summary spoken and brailled before the
  report window; the report window is heard as its name, then its text field
  and text, then the field's brief description once (never before the
  window's name).

Usage: orca_lists_test.py JOURNEY_PROGRAM.
"""
import os
import re
import sys
import time

import harness

ROW = "{name}; preset role; preset compression; preset gain; preset processing; {name}.wav"
COUNT = r"^\d+ tracks? selected\.$"


def row(name):
    return "^" + re.escape(ROW.format(name=name)) + r"\.?$"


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


def spoken_rows(session):
    """The utterances since the mark that read a track row."""
    return [u for u in harness.utterances(session.since_mark()) if ".wav" in u]


def run(session, program):
    # The batch's recording keeps processing until the test lets it go, so
    # that its progress window opens (quick work shows none).
    work, requests = session.start_journey(program, "lists", TARNWICK_JOURNEY_HOLD="episode.wav")
    recordings = os.path.join(work, "recordings")
    if not session.main_window_ready(requests):
        return None

    # Control+Page Down moves through the sections.
    session.key("ctrl+Next")
    time.sleep(1)
    session.step("the Multitrack section", ["ctrl+Next"], "Multitrack")

    for name, ready in (("host", "1 track is ready."), ("guest", "2 tracks are ready."),
                        ("music", "3 tracks are ready.")):
        # The list gets the focus and the status is announced; without a
        # window manager, under load, the screen reader sometimes hears the
        # window become active too late for the status, so the list's focus counts.
        choose_file(session, ["alt+b"], "Add audio tracks", recording(recordings, name), f"adding {name}",
                    f"^({re.escape(ready)}|Tracks)")

    # One reading per arrow key: the row, read by Orca, and no count while it
    # stays one selected row.
    session.step("Down to the first row", ["Down"], row("host"), settle=2)
    for name in ("guest", "music"):
        if session.step(f"Down to {name}", ["Down"], row(name), settle=2):
            session.expect(len(spoken_rows(session)) == 1, f"Down to {name}: the row was read more than once")
            session.expect(not session.spoken(COUNT), f"Down to {name}: an unchanged count was spoken")

    # Two Up Arrows 350 ms apart: guest, then host, and guest never after host.
    session.mark()
    session.key("Up")
    time.sleep(0.35)
    session.key("Up")
    if session.expect(session.spoken(row("guest"), row("host"), seconds=20),
                      "two Up Arrows: the rows were not read in order"):
        time.sleep(2)
        session.expect(re.search(row("host"), spoken_rows(session)[-1]),
                       "two Up Arrows: a row the focus had left was read last")

    # Control+Down moves without selecting; Control+Space selects: the count changed.
    session.step("Control+Down to guest", ["ctrl+Down"], row("guest"), settle=2)
    if session.step("Control+Space", ["ctrl+space"], r"^2 tracks selected\.$", settle=2):
        session.expect(session.brailled(r"^2 tracks selected\.$"), "Control+Space: the count was not brailled")

    # Mix settings for the two selected tracks; Tab to OK, Enter.
    session.step("Alt+M", ["alt+m"], r"Mix settings for 2 selected tracks", settle=2)
    for _ in range(6):
        session.mark()
        session.key("Tab")
        session.spoken(".", seconds=10)
        time.sleep(1)
        if session.spoken(r"^OK push button"):
            break
    else:
        session.expect(False, "Tab never reached OK in Mix settings")
    if session.step("OK in Mix settings", ["Return"], r"^Applied mix settings to 2 tracks\.$", settle=2):
        # The focus comes back to the row it left, which is read with its new settings.
        session.expect(session.spoken(row("guest")),
                       "after OK the row that had the focus was not read")
        session.expect(not session.spoken(COUNT), "after OK a selected count was spoken")

    # Alt+L on the list: its shortcut is heard with its name.
    session.key("alt+t")
    time.sleep(1.5)
    if session.step("Alt+L", ["alt+l"], r"^Tracks, Alt\+L", settle=1):
        session.expect(session.brailled(r"Tracks, Alt\+L"), "Alt+L: the list's shortcut is not on the braille line")

    # A one-file batch; its summary is spoken when it ends, before the report
    # window. The list keeps Control+Page Up for itself, so the section
    # changes from the title field.
    session.key("alt+t")
    time.sleep(1)
    session.step("the Batch section", ["ctrl+Prior"], "Batch")
    choose_file(session, ["alt+b"], "Choose files for batch processing", recording(recordings, "episode"),
                "adding the batch file", r"^(1 file is ready for batch processing|Batch files)")
    if session.step("the upload question", ["alt+g"], "The app will upload 1 batch file"):
        session.expect(not session.spoken("programme information"),
                       "the batch question spoke of programme information, which a batch does not upload")
    summary = r"^Batch finished\. 1 completed, 0 failed, and 1 output was saved in .+\."
    session.mark()
    session.key("Return")
    session.expect(session.spoken(r"^Batch processing progress dialog", seconds=30),
                   "the batch's progress window did not open while its file processed")
    with open(os.path.join(work, "release"), "w"):
        pass
    if session.expect(session.spoken(summary, seconds=90), f"the batch summary: nothing like '{summary}'"):
        # The progress window: a dialog, whose first message is heard before
        # it or within about 9 words of its name (3 seconds at Orca's rate).
        heard = harness.utterances(session.since_mark())
        opened = next((i for i, u in enumerate(heard) if u.startswith("Batch processing progress dialog")), None)
        first = next((i for i, u in enumerate(heard) if "Batch file 1 of 1: episode.wav." in u), None)
        if session.expect(opened is not None and first is not None,
                          "the progress window was not announced as a dialog with its first message"):
            between = " ".join(heard[opened:first]).split() if first > opened else []
            session.expect(len(between) <= 9, f"{len(between)} words came before the first message: {between}")
        session.expect(not session.spoken("progress frame"), "a progress window was announced as a frame")
        session.expect(session.brailled(r"Batch finished\. 1 completed", seconds=10),
                       "the batch summary was not brailled")
        session.expect(session.spoken(summary, "Batch processing report", seconds=20),
                       "the report window was not heard after the summary")
        session.expect(not session.spoken("Batch processing report", summary),
                       "the report window was heard before the summary")
        reading = "^Read with Arrow keys"
        if session.expect(session.spoken(summary, reading, seconds=15),
                          "the report's field description was not heard"):
            time.sleep(2)
            session.expect(session.spoken(summary, "^Batch processing report dialog",
                                          "^Batch processing report: read only text", reading),
                           "the report window's name, its field and the field's description were not heard in order")
            session.expect(not session.spoken(reading, "^Batch processing report dialog"),
                           "the report field's description was heard before the window's name")
            session.expect(session.times_spoken(reading) == 1,
                           "the report field's description was not spoken exactly once")
            session.expect(session.brailled("Batch processing report dialog Batch processing report:"),
                           "the report field is not on the braille line in its window")
    return "Orca presented the lists"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
