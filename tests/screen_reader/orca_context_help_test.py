#!/usr/bin/python3
"""What the real screen reader says for brief help and for Shift+F1.

Starts speech-dispatcher (null audio) and Orca headless with a private HOME,
then the program itself with no saved key; and, as a keyboard user:

1. from "Production title", Tab onto "Processing settings": Orca must speak
   the button with its brief description (one sentence) and nothing of its
   full help;
2. Shift+Tab back to the title, Shift+F1: Orca must speak the window "Help
   for Production title" as a dialog and the help text;
3. Escape: the window closes and the title field has the focus again.

Asserts on Orca's SPEECH OUTPUT and BRAILLE LINE lines, and prints them.
Usage: orca_context_help_test.py PROGRAM. Runs itself inside its own xvfb-run
and dbus-run-session so that Orca sees no other test's windows.
"""
import re
import sys
import time

import orca_harness
from orca_harness import presented, read, wait_for

PROCESSING_BRIEF = ("Opens the choices for background sound, voice tone, balance between speakers and "
                    "overall loudness.")
# Words of the full help that the brief form leaves out.
PROCESSING_FULL_ONLY = ["What this does", "When to use it", "Shift+F1 on each setting", "uploads and processes"]
TITLE_HELP_START = "A name that helps you find this production later in History"


def wait_value(probe, seconds, step=0.5):
    """Polls probe() until it gives something true; returns that, or None after the time is up."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            value = probe()
        except Exception:  # a node that went away while it was read: try again
            value = None
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


def spoken(text):
    return [m.group(1) for m in re.finditer(r"SPEECH OUTPUT: '(.*)'", text)]


def brailled(text):
    return [m.group(1) for m in re.finditer(r"BRAILLE LINE:\s+'(.*)'", text)]


def find_node(app, role, name):
    def walk(node):
        for child in node:
            if child is None:
                continue
            if child.getRoleName() == role and child.name == name:
                return child
            found = walk(child)
            if found is not None:
                return found
        return None
    return walk(app)


def find_app():
    import pyatspi
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Tarnwick" and app.childCount > 0:
            return app
    return None


def focused(node):
    import pyatspi
    try:
        return node.getState().contains(pyatspi.STATE_FOCUSED)
    except Exception:
        return False


def grab_focus(node):
    """True once node has the focus; asks AT-SPI to give it the focus until then."""
    if focused(node):
        return True
    node.queryComponent().grabFocus()
    return False


def run(session, program):
    log = session.log
    failures = []
    session.start_program([program])
    app = wait_value(find_app, 60)
    if app is None:
        print("No application named Tarnwick appeared.", file=sys.stderr)
        return 1
    title = wait_value(lambda: find_node(app, "text", "Production title"), 30)
    if title is None:
        print("The main window has no text \"Production title\".", file=sys.stderr)
        return 1
    # Grabbing the focus also raises the window, which has no window manager here.
    if not wait_for(lambda: grab_focus(title), 30, 0.5):
        print("The title field did not get the focus.", file=sys.stderr)
        return 1
    if not wait_for(lambda: "Production title" in "".join(spoken(read(log))), 20):
        failures.append("Orca never spoke the focused title field")
    time.sleep(2)

    # 1. Tab onto Processing settings.
    before = len(read(log))
    session.key("Tab")
    wait_for(lambda: any("Processing settings" in s for s in spoken(read(log)[before:])), 20)
    time.sleep(3)
    tab_text = read(log)[before:]
    tab_speech = " ".join(spoken(tab_text))
    print("After Tab onto Processing settings:\n  " + "\n  ".join(presented(tab_text).splitlines()))
    if "Processing settings" not in tab_speech:
        failures.append("Tab: the button's name was not spoken")
    if PROCESSING_BRIEF not in tab_speech:
        failures.append("Tab: the brief description was not spoken")
    for words in PROCESSING_FULL_ONLY:
        if words in tab_speech:
            failures.append(f"Tab: the full help was spoken ({words!r})")
    if not any("Processing settings" in b for b in brailled(tab_text)):
        failures.append("Tab: the button is not on the braille line")

    # 2. Back to the title, Shift+F1.
    session.key("shift+Tab")
    if not wait_for(lambda: focused(title), 20):
        failures.append("Shift+Tab did not return to the title field")
    time.sleep(2)
    before = len(read(log))
    session.key("shift+F1")
    wait_for(lambda: TITLE_HELP_START in " ".join(spoken(read(log)[before:])), 20)
    time.sleep(3)
    help_text = read(log)[before:]
    help_speech = " ".join(spoken(help_text))
    print("After Shift+F1 on Production title:\n  " + "\n  ".join(presented(help_text).splitlines()))
    if not re.search(r"Help for Production title dialog", help_speech):
        failures.append("Shift+F1: \"Help for Production title\" was not spoken as a dialog")
    if TITLE_HELP_START not in help_speech:
        failures.append("Shift+F1: the help text was not spoken")
    if not any("Help for Production title" in b for b in brailled(help_text)):
        failures.append("Shift+F1: the help window is not on the braille line")
    dialog = wait_value(lambda: next((w for w in app if w is not None and w.name == "Help for Production title"),
                                     None), 10)
    if dialog is None:
        failures.append("no window \"Help for Production title\" in the accessibility tree")
    elif dialog.getRoleName() != "dialog":
        failures.append(f"the help window's role is {dialog.getRoleName()!r}, not dialog")

    # 3. Escape returns to the title.
    before = len(read(log))
    session.key("Escape")
    if not wait_for(lambda: focused(title), 20):
        failures.append("after Escape the title field did not get the focus back")
    wait_for(lambda: "Production title" in " ".join(spoken(read(log)[before:])), 10)
    time.sleep(2)
    back_text = read(log)[before:]
    print("After Escape:\n  " + "\n  ".join(presented(back_text).splitlines()))
    if "Production title" not in " ".join(spoken(back_text)):
        failures.append("Escape: Orca did not speak the title field again")
    if session.app.poll() is not None:
        failures.append(f"the program ended with status {session.app.returncode}")
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    print("Orca spoke the brief description on Tab and the help window on Shift+F1.")
    return 0


if __name__ == "__main__":
    sys.exit(orca_harness.main(__file__, __doc__, run))
