#!/usr/bin/python3
"""The keyboard map and the Command Centre with the real Orca.

Runs the main window against the local test service (journey_program) under
a headless Orca (harness.py) and checks what is spoken:

- Control+2 speaks the Batch section;
- Control+Shift+C opens the Command Centre and speaks its search field;
- typing "batch" speaks and brailles "12 matching commands. First: Select a
  preset; Alt+P." once typing pauses, and a search without matches says so;
- Down Arrow speaks the first match with its shortcut and page; Escape
  closes the Centre;
- Enter in the search field enters the matches instead of running the
  command; Enter there runs it.

Usage: orca_command_centre_test.py JOURNEY_PROGRAM.
"""
import sys
import time

import harness


def run(session, program):
    session.start_journey(program, "commands")
    if not session.wait_main_window():
        return None
    time.sleep(2)

    session.step("Control+2", ["ctrl+2"], "Batch")
    session.step("Control+Shift+C", ["ctrl+shift+c"], "Search commands")

    # Typing: the result is spoken and brailled once typing pauses.
    session.mark()
    session.type("batch")
    result = r"^12 matching commands\. First: Select a preset; Alt\+P\.$"
    if session.expect(session.spoken(result, seconds=15), "the search result was not spoken"):
        session.expect(session.brailled(result, seconds=5), "the search result was not brailled")
        session.expect(session.times_spoken("matching command") == 1,
                       "the search result was spoken more than once")
    session.mark()
    session.type("zzz")
    session.expect(session.spoken(r"^No matching commands\. Change or clear the search\.$", seconds=15),
                   "a search without matches was not spoken")
    session.key("ctrl+f")
    time.sleep(1)
    session.type("batch")
    time.sleep(3)
    session.step("Down Arrow into the matches", ["Down"], r"Select a preset; Alt\+P; Batch")
    session.step("Escape closes the Centre", ["Escape"], "Batch|Main sections")

    # From the Singletrack title, Start batch processing through the Centre:
    # Enter in the search enters the matches (nothing runs unheard), Enter
    # there runs it; Escape on its question returns to the title.
    session.step("Control+1", ["ctrl+1"], "Singletrack")
    session.step("Alt+T", ["alt+t"], "Production title")
    session.step("Control+Shift+C again", ["ctrl+shift+c"], "Search commands")
    session.mark()
    session.type("start batch")
    session.expect(session.spoken(r"^1 matching command\. First: Start batch processing; Alt\+G\.$", seconds=15),
                   "the single match was not spoken")
    if session.step("Enter in the search", ["Return"], r"^Start batch processing; Alt\+G; Batch"):
        session.expect(not session.spoken("Browse for at least one batch file|Confirm Auphonic upload"),
                       "Enter in the search ran the command")
    session.step("Enter in the matches runs it", ["Return"], "Browse for at least one batch file")
    return "Orca presented the keyboard map and the Command Centre"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
