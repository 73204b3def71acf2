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
4. Tab to OK and Enter: both tracks get the changed role, nothing else;
5. the dialog opens again for the second track alone: Up twice sets
   Foreground, Tab to "Track gain", End then Up twelve times sets -6 dB, and
   OK; the Tracks list, rewritten in place, has the focus on that row: Up to
   the first row and Down back must speak the row with "foreground" and
   "-6 dB", as the screen shows it.

Checks Orca's SPEECH OUTPUT and BRAILLE LINE lines (see harness.py).
Usage: orca_track_dialog_test.py PROGRAM. Runs itself inside its own display
and D-Bus session so that Orca sees no other test's windows.
"""
import re
import queue
import sys
import threading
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
    session.mark()
    session.key("Return")
    output = read_lines(session.app, 3)
    print("The program printed:\n  " + "\n  ".join(output))
    session.expect("Applied mix settings to 2 tracks." in output, "the mix settings were not applied")
    expected = ["ROW: host; ducking background; preset compression; preset gain; preset processing; host.wav",
                "ROW: guest; ducking background; preset compression; preset gain; preset processing; guest.wav"]
    session.expect([line for line in output if line.startswith("ROW: ")] == expected,
                   "the tracks do not show the changed role alone")
    if session.failures:
        return None
    if not foreground_at_minus_six(session):
        return None
    return ("Orca spoke the mix dialog for two tracks, its group-edit help and the changed role, and the "
            "rewritten track row with its new role and gain")


def read_lines(app, count, seconds=30):
    """The next `count` lines the program printed (fewer if it ended or
    printed nothing more within `seconds`)."""
    if not hasattr(app, "printed"):
        app.printed = queue.Queue()

        def forward():
            for line in app.stdout:
                app.printed.put(line.rstrip("\n"))

        threading.Thread(target=forward, daemon=True).start()
    lines = []
    end = time.monotonic() + seconds
    while len(lines) < count:
        try:
            lines.append(app.printed.get(timeout=max(0.01, end - time.monotonic())))
        except queue.Empty:
            break
    return lines


def foreground_at_minus_six(session):
    if not session.expect(session.spoken("Role in mix", seconds=30), "the dialog did not open for one track"):
        return False
    time.sleep(2)
    session.step("Up: Background", ["Up"], "^Background")
    session.step("Up: Foreground", ["Up"], "^Foreground")
    session.step("Tab", ["Tab"], ".")
    session.mark()
    for _ in range(3):
        session.key("Tab")
        time.sleep(1)
        if session.spoken("Track gain"):
            break
    if not session.expect(session.spoken("Track gain"), "Tab never reached Track gain"):
        return False
    session.step("End: the highest gain", ["End"], r"^6 dB")
    for _ in range(12):
        session.key("Up")
        time.sleep(0.3)
    if not session.expect(session.spoken(r"^-6 dB", seconds=10), "Up never reached -6 dB"):
        return False
    time.sleep(1)
    for _ in range(8):
        session.mark()
        session.key("Tab")
        session.spoken(".", seconds=10)
        time.sleep(1)
        if session.spoken(r"\bOK\b"):
            break
    session.mark()
    session.key("Return")
    output = read_lines(session.app, 3)
    print("The program printed:\n  " + "\n  ".join(output))
    row = "guest; foreground; preset compression; -6 dB; preset processing; guest.wav"
    if not session.expect("LIST: " + row in output, "the second track does not show Foreground and -6 dB"):
        return False
    time.sleep(2)
    session.step("Up to the first track", ["Up"], "^host; ducking background")
    heard = session.step("Down to the edited track", ["Down"], "^guest;")
    if heard:
        said = [text for text in harness.utterances(session.since_mark()) if text.startswith("guest;")]
        print(f"The row was spoken as {said}")
        session.expect(any("foreground" in text and "-6 dB" in text for text in said),
                       "the edited row was not spoken with foreground and -6 dB")
        session.expect(session.brailled(r"guest; foreground; preset compression; -6 dB", seconds=5),
                       "the edited row is not on the braille line with its new values")
    return not session.failures


if __name__ == "__main__":
    sys.exit(harness.main(__file__, __doc__, run))
