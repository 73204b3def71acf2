#!/usr/bin/python3
"""What the real screen reader says for brief help and for Shift+F1.

Starts speech-dispatcher (null audio) and Orca headless with a private HOME,
then the program itself with no saved key; and, as a keyboard user:

1. from "Production title", Tab onto "Processing settings": Orca must speak
   the button with its brief description (one sentence) and nothing of its
   full help;
2. Shift+Tab back to the title, Shift+F1: Orca must speak the window "Help
   for Production title" as a dialog by its name alone, then the focused
   field, then the help text once (spoken and brailled);
3. Escape: the window closes and the title field has the focus again.

Checks Orca's SPEECH OUTPUT and BRAILLE LINE lines (see harness.py).
Usage: orca_context_help_test.py PROGRAM. Runs itself inside its own display and
D-Bus session so that Orca sees no other test's windows.
"""
import re
import sys
import time

import harness
from harness import focused, wait_for

PROCESSING_BRIEF = ("Opens the choices for background sound, voice tone, balance between speakers and "
                    "overall loudness.")
# Words of the full help that the brief form leaves out.
PROCESSING_FULL_ONLY = ["What this does", "When to use it", "Shift+F1 on each setting", "uploads and processes"]
TITLE_HELP_START = "A name that helps you find this production later in History"


def run(session, program):
    session.start_program([program])
    app = harness.find_application("Tarnwick", 60)
    if not session.expect(app is not None, "No application named Tarnwick appeared."):
        return None
    title = wait_for(lambda: harness.find_node(app, "text", "Production title"), 30, 0.5)
    if not session.expect(title is not None, "The main window has no text \"Production title\"."):
        return None
    # Grabbing the focus also raises the window.
    if not session.expect(harness.give_focus(title, 30, 0.5), "The title field did not get the focus."):
        return None
    session.expect(session.spoken("Production title", seconds=20), "Orca never spoke the focused title field")
    time.sleep(2)

    # 1. Tab onto Processing settings: its brief description, not its full help.
    if session.step("Tab onto Processing settings", ["Tab"], "Processing settings", settle=3):
        session.expect(session.spoken(re.escape(PROCESSING_BRIEF)), "Tab: the brief description was not spoken")
        for words in PROCESSING_FULL_ONLY:
            session.expect(not session.spoken(re.escape(words)), f"Tab: the full help was spoken ({words!r})")
        session.expect(session.brailled("Processing settings"), "Tab: the button is not on the braille line")

    # 2. Back to the title, Shift+F1.
    session.key("shift+Tab")
    session.expect(wait_for(lambda: focused(title), 20), "Shift+Tab did not return to the title field")
    time.sleep(2)
    if session.step("Shift+F1 on Production title", ["shift+F1"], re.escape(TITLE_HELP_START), settle=3):
        session.expect(session.spoken("Help for Production title dialog"),
                       "Shift+F1: \"Help for Production title\" was not spoken as a dialog")
        session.expect(session.brailled("Help for Production title"),
                       "Shift+F1: the help window is not on the braille line")
        # The window by its name, the field, then the help, read once.
        session.expect(session.spoken(r"^Help for Production title dialog\.?$",
                                      r"^Help for Production title: read only text",
                                      re.escape(TITLE_HELP_START)),
                       "Shift+F1: not the window's name, then the field, then the help")
        readings = [u for u in harness.utterances(session.since_mark()) if TITLE_HELP_START in u]
        session.expect(len(readings) == 1, f"Shift+F1: the help was read {len(readings)} times, not once")
        session.expect(session.brailled(re.escape(TITLE_HELP_START)), "Shift+F1: the help was not brailled")
    dialog = wait_for(lambda: next((w for w in app if w is not None and w.name == "Help for Production title"),
                                   None), 10, 0.5)
    if session.expect(dialog is not None, "no window \"Help for Production title\" in the accessibility tree"):
        session.expect(dialog.getRoleName() == "dialog",
                       f"the help window's role is {dialog.getRoleName()!r}, not dialog")

    # 3. Escape returns to the title.
    session.mark()
    session.key("Escape")
    session.expect(wait_for(lambda: focused(title), 20), "after Escape the title field did not get the focus back")
    session.expect(session.spoken("Production title", seconds=10), "Escape: Orca did not speak the title field again")
    session.expect(session.app.poll() is None, f"the program ended with status {session.app.returncode}")
    return "Orca spoke the brief description on Tab and the help window on Shift+F1"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
