#!/usr/bin/python3
"""What the real screen reader says in the mix settings dialog for two tracks.

Starts speech-dispatcher (null audio) and Orca headless with a private HOME,
then track_dialog_demo, which opens "Mix settings" for two selected tracks
(roles Background and Foreground); and, as a keyboard user:

1. the dialog opens: Orca must speak its title with the group-edit note and
   the focused "Role in mix" with the first track's "Background";
2. Down: Orca must speak "Ducking background";
3. Shift+F1: Orca must speak the help window with the group-edit paragraph;
   Escape returns to "Role in mix";
4. Tab to OK and Enter: both tracks get the changed role, nothing else.

Checks Orca's SPEECH OUTPUT and BRAILLE LINE lines (see harness.py).
Usage: orca_track_dialog_test.py PROGRAM. Runs itself inside its own display
and D-Bus session so that Orca sees no other test's windows.
"""
import re
import subprocess
import sys
import time

import harness

TITLE = "Mix settings for 2 selected tracks; change only the controls to apply to all"
GROUP_NOTE = "The displayed choice is from the first selected track."


def run(session, program):
    session.mark()
    session.start_program([program], output=True)

    # 1. The dialog opens on Role in mix.
    session.expect(session.spoken("Role in mix", seconds=60), "Role in mix was not spoken")
    time.sleep(3)
    session.expect(session.spoken(re.escape(TITLE)), "the dialog's title with the group-edit note was not spoken")
    session.expect(session.spoken("Role in mix", "Background"),
                   "Role in mix was not spoken with the first track's Background")
    session.expect(session.brailled("Role in mix"), "Role in mix is not on the braille line")

    # 2. Down changes the role.
    session.step("Down: the new role", ["Down"], "Ducking background", settle=2)

    # 3. Shift+F1 and back.
    if session.step("Shift+F1: the help window", ["shift+F1"], re.escape(GROUP_NOTE), settle=3):
        session.expect(session.spoken("Help for Role in mix"), "Shift+F1: the help window was not spoken")
        session.expect(session.spoken("Editing several tracks") and session.spoken(re.escape(GROUP_NOTE)),
                       "Shift+F1: the group-edit paragraph was not spoken")
    if session.step("Escape: back to Role in mix", ["Escape"], "Role in mix", settle=2):
        session.expect(session.spoken("Role in mix", "Ducking background"),
                       "Escape: Role in mix was not spoken again with the chosen role")

    # 4. Tab to OK, Enter.
    for _ in range(6):
        session.mark()
        session.key("Tab")
        session.spoken(".", seconds=10)
        time.sleep(1)
        if session.spoken(r"\bOK\b"):
            break
    else:
        session.expect(False, "Tab never reached OK")
    session.key("Return")
    try:
        output, _ = session.app.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        output = ""
        session.expect(False, "the dialog did not close after Enter on OK")
    print("The program printed:\n  " + "\n  ".join(output.splitlines()))
    session.expect("Applied mix settings to 2 tracks." in output, "the mix settings were not applied")
    expected = ["ROW: host; ducking background; preset compression; preset gain; preset processing; host.wav",
                "ROW: guest; ducking background; preset compression; preset gain; preset processing; guest.wav"]
    session.expect([line for line in output.splitlines() if line.startswith("ROW: ")] == expected,
                   "the tracks do not show the changed role alone")
    return "Orca spoke the mix dialog for two tracks, its group-edit help and the changed role"


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
