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

Asserts on Orca's SPEECH OUTPUT and BRAILLE LINE lines, and prints them.
Usage: orca_track_dialog_test.py PROGRAM. Runs itself inside its own xvfb-run
and dbus-run-session so that Orca sees no other test's windows.
"""
import re
import subprocess
import sys

import orca_harness
from orca_harness import brailled, read, show, spoken, stretch

TITLE = "Mix settings for 2 selected tracks; change only the controls to apply to all"
GROUP_NOTE = "The displayed choice is from the first selected track."


def run(session, program):
    log = session.log
    failures = []
    before = len(read(log))
    session.app = subprocess.Popen([program], env=dict(session.env, ASAN_OPTIONS="detect_leaks=0"),
                                   stdout=subprocess.PIPE, text=True)

    # 1. The dialog opens on Role in mix.
    opened = stretch(log, before, r"Role in mix", 60, 3)
    show("When the dialog opened", opened)
    speech = " ".join(spoken(opened))
    if TITLE not in speech:
        failures.append("the dialog's title with the group-edit note was not spoken")
    if not re.search(r"Role in mix.*Background", speech):
        failures.append("Role in mix was not spoken with the first track's Background")
    if not any("Role in mix" in b for b in brailled(opened)):
        failures.append("Role in mix is not on the braille line")

    # 2. Down changes the role.
    before = len(read(log))
    session.key("Down")
    changed = stretch(log, before, r"Ducking background")
    show("After Down", changed)
    if "Ducking background" not in " ".join(spoken(changed)):
        failures.append("Down: the new role was not spoken")

    # 3. Shift+F1 and back.
    before = len(read(log))
    session.key("shift+F1")
    helped = stretch(log, before, re.escape(GROUP_NOTE), 20, 3)
    show("After Shift+F1", helped)
    help_speech = " ".join(spoken(helped))
    print("  The help window's speech in full:\n    " + "\n    ".join(help_speech.splitlines()))
    if "Help for Role in mix" not in help_speech:
        failures.append("Shift+F1: the help window was not spoken")
    if "Editing several tracks" not in help_speech or GROUP_NOTE not in help_speech:
        failures.append("Shift+F1: the group-edit paragraph was not spoken")
    before = len(read(log))
    session.key("Escape")
    back = stretch(log, before, r"Role in mix")
    show("After Escape", back)
    if not re.search(r"Role in mix.*Ducking background", " ".join(spoken(back))):
        failures.append("Escape: Role in mix was not spoken again with the chosen role")

    # 4. Tab to OK, Enter.
    for _ in range(6):
        before = len(read(log))
        session.key("Tab")
        tabbed = stretch(log, before, r".", 10, 1)
        if re.search(r"\bOK\b", " ".join(spoken(tabbed))):
            break
    else:
        failures.append("Tab never reached OK")
    show("On OK", tabbed)
    session.key("Return")
    try:
        output, _ = session.app.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        output = ""
        failures.append("the dialog did not close after Enter on OK")
    print("The program printed:\n  " + "\n  ".join(output.splitlines()))
    if "Applied mix settings to 2 tracks." not in output:
        failures.append("the mix settings were not applied")
    expected = ["ROW: host; ducking background; preset compression; preset gain; preset processing; host.wav",
                "ROW: guest; ducking background; preset compression; preset gain; preset processing; guest.wav"]
    if [line for line in output.splitlines() if line.startswith("ROW: ")] != expected:
        failures.append("the tracks do not show the changed role alone")
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    print("Orca spoke the mix dialog for two tracks, its group-edit help and the changed role.")
    return 0


if __name__ == "__main__":
    sys.exit(orca_harness.main(__file__, __doc__, run))
