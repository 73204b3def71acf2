#!/usr/bin/python3
"""The main window as a screen reader sees it.

Starts the program with an empty home (no saved key, nothing loads) under its
own Xvfb and D-Bus session, finds the application by the name "Tarnwick"
through AT-SPI, walks its main window and compares every control's role,
accessible name, description (help text) and shortcut (keybinding) with
expected_tree.json. Every control found must be listed, and every listed
control must be found.

Usage: accessibility_tree_test.py PROGRAM [EXPECTED_JSON]
With TARNWICK_TREE_DUMP=1 it also prints the tree it found as JSON.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
NESTED = "TARNWICK_TREE_TEST_NESTED"
# Roles of the controls the user works with; containers and labels are not listed.
CONTROL_ROLES = {"push button", "text", "entry", "password text", "combo box", "list", "table", "tree table",
                 "page tab list", "page tab", "check box", "radio button", "toggle button", "spin button"}


def find_application(name, seconds):
    import pyatspi
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.3)
    return None


def keybinding(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return ""
    return action.getKeyBinding(0) if action.nActions > 0 else ""


def controls(node, found):
    for child in node:
        if child is None:
            continue
        role = child.getRoleName()
        if role in CONTROL_ROLES:
            found.append({"role": role, "name": child.name, "description": child.description,
                          "shortcut": keybinding(child)})
        # Rows and cells of lists belong to their list.
        if role not in {"table", "tree table", "list", "combo box"}:
            controls(child, found)
    return found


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


def run(program, expected_path):
    with open(expected_path, encoding="utf-8") as handle:
        expected = json.load(handle)["main_window"]
    home = tempfile.mkdtemp(prefix="tarnwick-tree-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), ASAN_OPTIONS="detect_leaks=0")
    app_process = subprocess.Popen([program], env=env)
    try:
        app = find_application("Tarnwick", 30)
        if app is None:
            import pyatspi
            names = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
            print(f"No application named \"Tarnwick\" appeared on the accessibility bus; it has {names}.",
                  file=sys.stderr)
            return 1
        time.sleep(1)  # let the window finish its layout
        frame = next((w for w in app if w is not None and w.getRoleName() == "frame"), None)
        if frame is None:
            print("The application has no frame.", file=sys.stderr)
            return 1
        found = controls(frame, [])
        if os.environ.get("TARNWICK_TREE_DUMP"):
            # For extending the table: prints what the tree holds now; review it before copying.
            print(json.dumps({"main_window": found}, indent=2, ensure_ascii=False))
        problems = compare(found, expected)
        if problems:
            print("\n".join(problems), file=sys.stderr)
            return 1
        print(f"{len(found)} controls match the expected table.")
        return 0
    finally:
        app_process.terminate()
        try:
            app_process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            app_process.kill()
        shutil.rmtree(home, ignore_errors=True)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    expected = os.path.abspath(sys.argv[2]) if len(sys.argv) == 3 else os.path.join(HERE, "expected_tree.json")
    if os.environ.get(NESTED) != "1":
        env = dict(os.environ, **{NESTED: "1"})
        return subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "dbus-run-session", "--",
                                "/usr/bin/python3", os.path.abspath(__file__), program, expected], env=env)
    return run(program, expected)


if __name__ == "__main__":
    sys.exit(main())
