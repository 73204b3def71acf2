#!/usr/bin/python3
"""What the real screen reader says in the audition result dialog.

Starts speech-dispatcher (null audio) and Orca headless with a private HOME,
then audition_dialog_demo, which opens "Audition result" on a short sample
with no sound server to play it on; and, as a keyboard user:

1. the dialog opens: Orca must speak its title and the focused report field
   "Audition result report" with the report, and braille the field;
2. Tab: Orca must speak "Play audition";
3. Space: the playback fails, and Orca must speak the "Audition playback"
   box with "The audition could not be played."; Return closes it;
4. Escape: the dialog ends with Cancel ("Return to settings").

Asserts on Orca's SPEECH OUTPUT and BRAILLE LINE lines, and prints them.
Usage: orca_audition_test.py PROGRAM. Runs itself inside its own xvfb-run
and dbus-run-session so that Orca sees no other test's windows.
"""
import re
import subprocess
import sys

import orca_harness
from orca_harness import brailled, read, show, spoken, stretch


def run(session, program):
    log = session.log
    failures = []
    before = len(read(log))
    env = dict(session.env, ASAN_OPTIONS="detect_leaks=0",
               PULSE_SERVER="unix:" + session.work + "/no-sound-server")
    session.app = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, text=True)

    # 1. The dialog opens on its report.
    opened = stretch(log, before, r"Audition result report", 60, 3)
    show("When the dialog opened", opened)
    speech = " ".join(spoken(opened))
    if "Audition result" not in speech.replace("Audition result report", ""):
        failures.append("the dialog's title was not spoken")
    if not re.search(r"Audition result report", speech):
        failures.append("the report field was not spoken by its name")
    if "3.0-minute singletrack audition" not in speech:
        failures.append("the report itself was not spoken")
    if not any("Audition result report" in b or "Auphonic processed" in b for b in brailled(opened)):
        failures.append("the report field is not on the braille line")

    # 2. Tab to Play audition.
    before = len(read(log))
    session.key("Tab")
    tabbed = stretch(log, before, r"Play audition")
    show("After Tab", tabbed)
    if "Play audition" not in " ".join(spoken(tabbed)):
        failures.append("Tab: Play audition was not spoken")

    # 3. Play without a sound server.
    before = len(read(log))
    session.key("space")
    failed = stretch(log, before, r"could not be played", 30, 3)
    show("After Space on Play audition", failed)
    failed_speech = " ".join(spoken(failed))
    if "Audition playback" not in failed_speech:
        failures.append("the playback box's caption was not spoken")
    if "The audition could not be played." not in failed_speech:
        failures.append("the playback failure was not spoken")
    before = len(read(log))
    session.key("Return")
    back = stretch(log, before, r"Play audition")
    show("After Return in the box", back)
    if "Play audition" not in " ".join(spoken(back)):
        failures.append("the focus did not return to Play audition")

    # 4. Escape ends the dialog with Cancel.
    session.key("Escape")
    try:
        output, _ = session.app.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        output = ""
        failures.append("Escape did not close the dialog")
    print("The program printed:\n  " + "\n  ".join(output.splitlines()))
    if output.strip() != "CANCEL":
        failures.append("Escape did not end the dialog with Cancel")
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    print("Orca spoke the audition result, its player's failure, and Escape returned to settings.")
    return 0


if __name__ == "__main__":
    sys.exit(orca_harness.main(__file__, __doc__, run))
