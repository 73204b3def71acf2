#!/usr/bin/python3
"""The main window and its dialogs as a screen reader sees them.

Starts the program with an empty home (no saved key, nothing loads) under a
private Xvfb and its own D-Bus session, finds the application by the name "Tarnwick"
through AT-SPI, walks its main window and compares every control's role,
accessible name, description (help text) and shortcut (keybinding) with the
"main_window" entries of expected_tree.json. Every control found must be
listed, and every listed control must be found.

Then, in the same run, it opens each dialog of the "dialogs" entries as a
keyboard user does: {"button": NAME} gives that main-window button the focus
and presses Space; {"keys": KEYS} gives the main window the focus and presses
the keys (xdotool syntax, such as "ctrl+comma"); "page" first shows that
section. Steps under "before" prepare what a dialog needs (for example a
track chosen through the file chooser and a row selected). It waits for a dialog titled
"title", compares its controls with "controls" in the same way, presses
Escape and checks that the dialog closed and that the focus came back to the
control that opened it. Within a dialog no two controls may share a shortcut,
except one listed under "known_shortcut_conflicts" with its reason. Buttons that open modal dialogs are never pressed through an
AT-SPI action: that would block the program's accessibility bridge until the
dialog closed.

Usage: accessibility_tree_test.py PROGRAM [EXPECTED_JSON]
With TARNWICK_TREE_DUMP=1 it also prints the tree it found as JSON, in the
shape of the expected table (dialogs are opened as the expected table says).
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import harness
from harness import find_application, has_state, press, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
# Roles of the controls the user works with; containers and labels are not listed.
CONTROL_ROLES = {"push button", "text", "entry", "password text", "combo box", "list", "table", "tree table",
                 "page tab list", "page tab", "check box", "radio button", "toggle button", "spin button"}
# Generous: the program runs under sanitizers on a shared machine with two cores.
START_SECONDS = 60
WINDOW_SECONDS = 30
SETTLE_SECONDS = 15


class TreeError(Exception):
    """A step that the rest of the run depends on did not happen."""


def showing_windows(app):
    import pyatspi
    return [w for w in app if w is not None and has_state(w, pyatspi.STATE_SHOWING)]


def window_titled(app, title):
    # A wxDialog is a plain GTK window with the dialog type hint, which AT-SPI
    # calls a frame, so the title tells the windows apart.
    return next((w for w in showing_windows(app) if w.name == title), None)


def describe_windows(app):
    return ", ".join(f"{w.getRoleName()} \"{w.name}\"" for w in showing_windows(app)) or "none"


LABEL_SHORTCUT = re.compile(r", Alt\+(\w)$")


def keybinding(node):
    """The node's keybinding; for a list, which has none of its own, the
    shortcut its label names ("Tracks, Alt+L" gives "<Alt>l")."""
    try:
        action = node.queryAction()
        if action.nActions > 0 and action.getKeyBinding(0):
            return action.getKeyBinding(0)
    except NotImplementedError:
        pass
    import pyatspi
    for relation in node.getRelationSet():
        if relation.getRelationType() != pyatspi.RELATION_LABELLED_BY:
            continue
        for index in range(relation.getNTargets()):
            named = LABEL_SHORTCUT.search(relation.getTarget(index).name or "")
            if named:
                return "<Alt>" + named.group(1).lower()
    return ""


def control_nodes(node, found):
    for child in node:
        if child is None:
            continue
        role = child.getRoleName()
        if role in CONTROL_ROLES:
            found.append(child)
        # Rows and cells of lists belong to their list.
        if role not in {"table", "tree table", "list", "combo box"}:
            control_nodes(child, found)
    return found


def describe(node):
    return {"role": node.getRoleName(), "name": node.name, "description": node.description,
            "shortcut": keybinding(node)}


def controls(window):
    return [describe(node) for node in control_nodes(window, [])]


def settled_controls(window):
    """The window's controls once two readings half a second apart agree (layout and help are applied)."""
    previous = None

    def probe():
        nonlocal previous
        current = controls(window)
        stable = current and current == previous
        previous = current
        return current if stable else None
    result = wait_for(probe, SETTLE_SECONDS, 0.5)
    return result if result is not None else (previous or [])


def compare(found, expected):
    problems = []
    remaining = list(found)
    for entry in expected:
        match = next((c for c in remaining if c["role"] == entry["role"] and c["name"] == entry["name"]), None)
        if match is None:
            problems.append(f"missing: {entry['role']} \"{entry['name']}\"")
            continue
        remaining.remove(match)
        for field in ("description", "shortcut"):
            if match[field] != entry.get(field, ""):
                problems.append(f"{entry['role']} \"{entry['name']}\": {field} is {match[field]!r}, "
                                f"expected {entry.get(field, '')!r}")
    for extra in remaining:
        problems.append(f"not in the expected table: {json.dumps(extra)}")
    return problems


def shortcut_conflicts(found, known):
    """Shortcuts that several controls of one window share: GTK then only moves the focus between them.

    `known` maps a shortcut whose conflict is accepted for now to the reason;
    a listed conflict that went away is reported too, so the table stays true.
    """
    holders = {}
    for control in found:
        if control["shortcut"]:
            holders.setdefault(control["shortcut"], []).append(f"{control['role']} \"{control['name']}\"")
    problems = [f"shortcut {key} is shared by {', '.join(names)}"
                for key, names in holders.items() if len(names) > 1 and key not in known]
    problems += [f"shortcut {key} is listed as a known conflict but is no longer shared"
                 for key in known if len(holders.get(key, [])) < 2]
    return problems


def focus(node, what):
    """Gives node the keyboard focus as the program sees it; grabbing also raises its window."""
    if not harness.give_focus(node, WINDOW_SECONDS):
        raise TreeError(f"{what} did not get the keyboard focus.")


def show_page(frame, name):
    """Makes the notebook show the section `name`, as choosing its tab does."""
    import pyatspi
    tabs = next((n for n in control_nodes(frame, []) if n.getRoleName() == "page tab list"), None)
    if tabs is None:
        raise TreeError("The main window has no page tab list.")
    index = next((i for i, tab in enumerate(tabs) if tab is not None and tab.name == name), None)
    if index is None:
        raise TreeError(f"The main window has no section \"{name}\".")
    tabs.querySelection().selectChild(index)
    if not wait_for(lambda: has_state(tabs[index], pyatspi.STATE_SELECTED), WINDOW_SECONDS):
        raise TreeError(f"The section \"{name}\" was not shown.")


def showing_button(frame, name):
    """The push button `name` on the section now shown (several sections share some names)."""
    import pyatspi
    buttons = [n for n in control_nodes(frame, []) if n.getRoleName() == "push button" and n.name == name]
    button = next((n for n in buttons if has_state(n, pyatspi.STATE_SHOWING)), None)
    if button is None:
        raise TreeError(f"The main window shows no button \"{name}\".")
    return button


def choose_file(app, title, path):
    """Answers the file chooser titled `title` by typing `path` into its location field."""
    chooser = wait_for(lambda: window_titled(app, title), WINDOW_SECONDS)
    if chooser is None:
        raise TreeError(f"No file chooser \"{title}\" opened; showing: {describe_windows(app)}.")
    press("ctrl+l")
    time.sleep(0.5)
    harness.type_text(path)
    time.sleep(0.5)
    press("Return")
    if not wait_for(lambda: window_titled(app, title) is None, WINDOW_SECONDS):
        raise TreeError(f"The file chooser \"{title}\" did not close after choosing {path}.")


def prepare(app, frame, steps, home):
    """Plays the steps a dialog needs first: {"page", "button", "choose_file": [title, file name], "keys"}."""
    for step in steps:
        if "page" in step:
            show_page(frame, step["page"])
        if "button" in step:
            focus(showing_button(frame, step["button"]), f"The button \"{step['button']}\"")
            press("space")
        if "choose_file" in step:
            title, file_name = step["choose_file"]
            path = os.path.join(home, file_name)
            with open(path, "wb") as handle:
                handle.write(b"RIFF")
            choose_file(app, title, path)
        if "keys" in step:
            time.sleep(0.5)
            press(step["keys"])


def open_dialog(app, frame, open_with):
    if "page" in open_with:
        show_page(frame, open_with["page"])
    if "button" in open_with:
        name = open_with["button"]
        button = showing_button(frame, name)
        focus(button, f"The button \"{name}\"")
        press("space")
        return f"Space on \"{name}\"", button
    if "keys" in open_with:
        notebook = next((n for n in control_nodes(frame, []) if n.getRoleName() == "page tab list"), None)
        if notebook is None:
            raise TreeError("The main window has no page tab list to give the focus to.")
        focus(notebook, "The main window's page tab list")
        press(open_with["keys"])
        return f"the keys {open_with['keys']}", notebook
    raise TreeError(f"Unknown way of opening a dialog: {json.dumps(open_with)}")


def close_dialog(app, dialog, title, opener):
    """Escape in the dialog; it must go away, and the control that opened it must have the focus again."""
    import pyatspi
    inside = control_nodes(dialog, [])
    if not inside:
        raise TreeError(f"The dialog \"{title}\" has no control to press Escape in.")
    # A combo box's focus lands on its inner button, so a push button is the
    # control whose focus can be seen when none has it yet.
    target = next((n for n in inside if has_state(n, pyatspi.STATE_FOCUSED)), None)
    target = target or next((n for n in inside if n.getRoleName() == "push button"), inside[0])
    focus(target, f"The control \"{target.name}\" of the dialog \"{title}\"")
    press("Escape")
    if not wait_for(lambda: window_titled(app, title) is None, WINDOW_SECONDS):
        raise TreeError(f"Escape did not close the dialog \"{title}\".")
    if not wait_for(lambda: has_state(opener, pyatspi.STATE_FOCUSED), WINDOW_SECONDS):
        raise TreeError(f"After the dialog \"{title}\" closed, the focus did not return to "
                        f"{opener.getRoleName()} \"{opener.name}\"; showing: {describe_windows(app)}.")


def check_dialogs(app, frame, dialogs, dump, counted, home):
    """Opens, compares and closes each dialog in turn; gives the problems, counts the controls in counted[0]."""
    problems = []
    for entry in dialogs:
        title = entry["title"]
        prepare(app, frame, entry.get("before", []), home)
        how, opener = open_dialog(app, frame, entry["open_with"])
        dialog = wait_for(lambda: window_titled(app, title), WINDOW_SECONDS)
        if dialog is None:
            raise TreeError(f"{how} did not open the dialog \"{title}\"; showing: {describe_windows(app)}.")
        found = settled_controls(dialog)
        if dump is not None:
            dump.append({**{k: v for k, v in entry.items() if k in ("before", "open_with")}, "title": title,
                         "controls": found})
        checks = compare(found, entry.get("controls", []))
        checks += shortcut_conflicts(found, entry.get("known_shortcut_conflicts", {}))
        problems += [f"dialog \"{title}\": {p}" for p in checks]
        counted[0] += len(found)
        close_dialog(app, dialog, title, opener)
    return problems


def run(program, expected_path):
    with open(expected_path, encoding="utf-8") as handle:
        expected = json.load(handle)
    home = tempfile.mkdtemp(prefix="tarnwick-tree-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), ASAN_OPTIONS="detect_leaks=0")
    app_process = subprocess.Popen([program], env=env)
    dumping = bool(os.environ.get("TARNWICK_TREE_DUMP"))
    checks = harness.Checks()
    try:
        app = find_application("Tarnwick", START_SECONDS)
        if app is None:
            import pyatspi
            names = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
            state = "is still running" if app_process.poll() is None else f"ended with {app_process.returncode}"
            windows = subprocess.run(["xdotool", "search", "--name", "Tarnwick"], capture_output=True, text=True)
            found_windows = windows.stdout.split() or "none"
            checks.expect(False, f"No application named \"Tarnwick\" appeared on the accessibility bus; it has "
                          f"{names}. The program {state}; X windows named Tarnwick: {found_windows}.")
            return checks.report(None)
        frame = wait_for(lambda: next((w for w in app if w is not None and w.getRoleName() == "frame"), None),
                         WINDOW_SECONDS)
        if not checks.expect(frame is not None, "The application has no frame."):
            return checks.report(None)
        found = settled_controls(frame)
        problems = compare(found, expected["main_window"])
        dump = {"main_window": found, "dialogs": []} if dumping else None
        counted = [len(found)]
        try:
            problems += check_dialogs(app, frame, expected.get("dialogs", []),
                                      dump["dialogs"] if dump is not None else None, counted, home)
        except TreeError as error:
            problems.append(str(error))
        if dump is not None:
            # For extending the table: prints what the tree holds now; review it before copying.
            print(json.dumps(dump, indent=2, ensure_ascii=False))
        checks.expect(not problems, "\n".join(problems))
        checks.expect(app_process.poll() is None,
                      f"The program ended during the test with status {app_process.returncode}.")
        return checks.report(f"{counted[0]} controls in the main window and its {len(expected.get('dialogs', []))} "
                             "dialogs match the expected table.")
    finally:
        harness.stop(app_process)
        shutil.rmtree(home, ignore_errors=True)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    expected = os.path.abspath(sys.argv[2]) if len(sys.argv) == 3 else os.path.join(HERE, "expected_tree.json")
    if not harness.nested():
        return harness.run_nested(__file__, [program, expected])
    return run(program, expected)


if __name__ == "__main__":
    sys.exit(main())
