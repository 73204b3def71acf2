#!/usr/bin/python3
"""The real screen reader hears the status messages.

Starts speech-dispatcher (null audio) and Orca headless with a private HOME
and XDG_RUNTIME_DIR, then the program under test; presses its focused
"Start" button, which sets two status messages; and reads Orca's debug log:
each message must be spoken (SPEECH OUTPUT) and brailled (BRAILLE LINE), and
the focus must still be on the button.

Usage: orca_announcement_test.py PROGRAM. Runs itself inside its own
xvfb-run and dbus-run-session so that Orca sees no other test's windows.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

MESSAGES = ["Upload finished for production one.", "Processing complete. Three files downloaded."]
HERE = os.path.dirname(os.path.abspath(__file__))
NESTED = "TARNWICK_ORCA_TEST_NESTED"


def wait_for(predicate, seconds, step=0.2):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as handle:
            return handle.read()
    except FileNotFoundError:
        return ""


def other_orcas():
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
    return [p for p in found.stdout.split() if p]


def stop(process):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def find_start_button():
    """The focused state of the program's Start button, as AT-SPI reports it."""
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "Tarnwick":
            def walk(node):
                for child in node:
                    if child is None:
                        continue
                    if child.getRoleName() == "push button" and child.name == "Start":
                        return child
                    found = walk(child)
                    if found is not None:
                        return found
                return None
            return walk(app)
    return None


def run(program):
    work = tempfile.mkdtemp(prefix="tarnwick-orca-")
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), GTK_A11Y="atspi", NO_AT_BRIDGE="0")
    env.pop("ASAN_OPTIONS", None)
    speechd_conf = os.path.join(work, "speech-dispatcher")
    shutil.copytree("/etc/speech-dispatcher", speechd_conf)
    with open(os.path.join(speechd_conf, "speechd.conf"), "a") as conf:
        # Without an audio device Orca blocks after a few utterances.
        conf.write('\nAudioOutputMethod "alsa"\nAudioALSADevice "null"\n')
    log = os.path.join(work, "orca-debug.out")
    speechd = orca = app = None
    try:
        speechd = subprocess.Popen(["speech-dispatcher", "-s", "-t", "0", "-C", speechd_conf], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Orca refuses to start while another Orca of this user runs (another test session).
        if not wait_for(lambda: not other_orcas(), 120, 1):
            print("SKIP-like failure: another Orca of this user kept running", file=sys.stderr)
            return 1
        orca = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "orca_line_buffered.py"),
                                 "--debug-file=" + log], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        if not wait_for(lambda: "About to launch Orca" in read(log), 30):
            print("Orca did not start:\n" + read(log)[-3000:], file=sys.stderr)
            return 1
        time.sleep(2)
        app_env = dict(env, ASAN_OPTIONS="detect_leaks=0")
        app = subprocess.Popen([program], env=app_env)
        # Orca reports the focused button once the window is up.
        if not wait_for(lambda: re.search(r"SPEECH OUTPUT: '.*Start", read(log)) is not None, 30):
            print("Orca never spoke the focused Start button:\n" + read(log)[-4000:], file=sys.stderr)
            return 1
        time.sleep(1)
        before = len(read(log))
        subprocess.run(["xdotool", "key", "space"], env=env, check=True)

        def heard_all():
            text = read(log)[before:]
            return all(f"SPEECH OUTPUT: '{m}'" in text and re.search(r"BRAILLE LINE:\s+'" + re.escape(m), text)
                       for m in MESSAGES)
        ok = wait_for(heard_all, 20)
        text = read(log)[before:]
        failures = []
        for message in MESSAGES:
            if f"SPEECH OUTPUT: '{message}'" not in text:
                failures.append(f"not spoken: {message}")
            if not re.search(r"BRAILLE LINE:\s+'" + re.escape(message), text):
                failures.append(f"not brailled: {message}")
        button = find_start_button()
        import pyatspi
        if button is None:
            failures.append("the Start button is not in the accessibility tree")
        elif not button.getState().contains(pyatspi.STATE_FOCUSED):
            failures.append("the focus left the Start button")
        if not ok or failures:
            print("\n".join(failures), file=sys.stderr)
            print("Orca log after the key press:\n" + "\n".join(
                l for l in text.splitlines() if "SPEECH OUTPUT" in l or "BRAILLE LINE" in l), file=sys.stderr)
            return 1
        print("Orca spoke and brailled both messages; the focus stayed on Start:\n" + "\n".join(
            l for l in text.splitlines() if "SPEECH OUTPUT" in l or "BRAILLE LINE" in l))
        return 0
    finally:
        stop(app)
        stop(orca)
        stop(speechd)
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    if os.environ.get(NESTED) != "1":
        env = dict(os.environ, **{NESTED: "1"})
        return subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "dbus-run-session", "--",
                                "/usr/bin/python3", os.path.abspath(__file__), program], env=env)
    return run(program)


if __name__ == "__main__":
    sys.exit(main())
