#!/usr/bin/python3
"""What the real screen reader says in the audition result dialog.

Starts speech-dispatcher (null audio) and Orca headless with a private HOME,
then audition_dialog_demo, which opens "Audition result" on a short sample
with no sound server to play it on; and, as a keyboard user:

1. the dialog opens: Orca must speak, in this order, its title, the focused
   report field "Audition result report", the report, then the field's brief
   description, once; nothing before the title, and never the field's whole
   help text; and braille the field;
2. Tab: Orca must speak "Play audition";
3. Space: the playback fails, and Orca must speak the "Audition playback"
   box with "The audition could not be played."; Return closes it;
4. Escape: the dialog ends with Cancel ("Return to settings").

Checks Orca's SPEECH OUTPUT and BRAILLE LINE lines (see harness.py).
Usage: orca_audition_test.py PROGRAM. Runs itself inside its own display and
D-Bus session so that Orca sees no other test's windows.
"""
import re
import subprocess
import sys
import time

import harness


def run(session, program):
    session.mark()
    session.start_program([program], output=True, PULSE_SERVER="unix:" + session.work + "/no-sound-server")

    # 1. The dialog opens on its report: its name and the result come before
    # any help, and the help is the brief description alone.
    session.expect(session.spoken("Audition result report", seconds=60),
                   "the report field was not spoken by its name")
    time.sleep(3)
    heard = harness.utterances(session.since_mark())
    opened = next((i for i, u in enumerate(heard) if u.startswith("Audition result dialog")), None)
    if session.expect(opened is not None, "the dialog's title was not spoken"):
        # Orca's start and the demo's own window, which may be presented as it activates.
        session.expect(all(re.match(r"^(Screen reader on|Tarnwick frame)\.", u) for u in heard[:opened]),
                       f"Orca spoke before the dialog's title: {heard[:opened]}")
    session.expect(session.spoken("^Audition result dialog", "^Audition result report: read only text",
                                  r"^Auphonic processed a 3\.0-minute singletrack audition",
                                  "^Says how much of the recording the audition sample covers"),
                   "the title, the field, the report and the field's brief description were not heard in order")
    session.expect(session.times_spoken("Says how much of the recording") == 1,
                   "the field's brief description was not spoken exactly once")
    session.expect(not session.spoken("Tells you how much"), "the field's whole help text was spoken")
    session.expect(session.brailled("Audition result report|Auphonic processed"),
                   "the report field is not on the braille line")

    # 2. Tab to Play audition.
    session.step("Tab", ["Tab"], "Play audition", settle=2)

    # 3. Play without a sound server.
    if session.step("Space on Play audition", ["space"], "could not be played", 30, 3):
        session.expect(session.spoken("Audition playback"), "the playback box's caption was not spoken")
        session.expect(session.spoken(r"The audition could not be played\."),
                       "the playback failure was not spoken")
    session.step("Return in the box: back to Play audition", ["Return"], "Play audition", settle=2)

    # 4. Escape ends the dialog with Cancel.
    session.key("Escape")
    try:
        output, _ = session.app.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        output = ""
        session.expect(False, "Escape did not close the dialog")
    print("The program printed:\n  " + "\n  ".join(output.splitlines()))
    session.expect(output.strip() == "CANCEL", "Escape did not end the dialog with Cancel")
    return "Orca spoke the audition result, its player's failure, and Escape returned to settings"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
