"""A headless session with the real Orca screen reader, for tests that read
what it spoke and brailled.

`OrcaSession` starts speech-dispatcher (null audio) and Orca with a private
HOME and XDG_RUNTIME_DIR inside the caller's display and D-Bus session, starts
the program under test, presses keys with xdotool and reads Orca's debug log.
`run_nested` re-runs a test script inside its own X display and D-Bus
session, so that Orca sees no other test's windows.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from private_display import run_in_private_display

HERE = os.path.dirname(os.path.abspath(__file__))
NESTED = "TARNWICK_ORCA_TEST_NESTED"


def wait_for(predicate, seconds, step=0.1):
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
    """Orca processes of this user, the ones our tests start through
    orca_line_buffered.py included: two at once stall each other."""
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-f", r"(^|/)orca( |$)|orca_line_buffered\.py"],
                           capture_output=True, text=True)
    return [p for p in found.stdout.split() if p and int(p) != os.getpid()]


def stop(process):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def presented(text):
    """The spoken and brailled lines of a stretch of Orca's log."""
    return "\n".join(l for l in text.splitlines() if "SPEECH OUTPUT" in l or "BRAILLE LINE" in l)


class OrcaSession:
    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="tarnwick-orca-")
        home = os.path.join(self.work, "home")
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"), GTK_A11Y="atspi", NO_AT_BRIDGE="0")
        self.env.pop("ASAN_OPTIONS", None)
        self.log = os.path.join(self.work, "orca-debug.out")
        self.speechd = self.orca = self.app = None
        self.mark_at = 0

    def start_orca(self):
        speechd_conf = os.path.join(self.work, "speech-dispatcher")
        shutil.copytree("/etc/speech-dispatcher", speechd_conf)
        with open(os.path.join(speechd_conf, "speechd.conf"), "a") as conf:
            # Without an audio device Orca blocks after a few utterances.
            conf.write('\nAudioOutputMethod "alsa"\nAudioALSADevice "null"\n')
        self.speechd = subprocess.Popen(["speech-dispatcher", "-s", "-t", "0", "-C", speechd_conf], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Orca refuses to start while another Orca of this user runs (another test session).
        if not wait_for(lambda: not other_orcas(), 120, 1):
            raise RuntimeError("another Orca of this user kept running")
        # Orca now and then stalls while it starts on a loaded machine (the
        # rest of the test run beside it); a second start gets through.
        for attempt in (1, 2):
            self.orca = subprocess.Popen([sys.executable, os.path.join(HERE, "orca_line_buffered.py"),
                                          "--debug-file=" + self.log], env=self.env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
            if wait_for(lambda: "About to launch Orca" in read(self.log), 60):
                break
            stop(self.orca)
            if attempt == 2:
                raise RuntimeError("Orca did not start:\n" + read(self.log)[-3000:])
        time.sleep(2)

    def start_program(self, argv):
        self.app = subprocess.Popen(argv, env=dict(self.env, ASAN_OPTIONS="detect_leaks=0"))

    def wait_main_window(self, seconds=30):
        """Waits until Orca spoke the main window. Under load Orca may miss
        the window's first activation while it is still settling; focusing the
        window once more gives it a second chance, as a user would."""
        pattern = ".*(Main sections|Singletrack page tab)"
        if self.wait_spoken(pattern, seconds) is not None:
            return True
        if self.app is not None:
            subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid), "windowfocus"],
                           env=self.env, check=False)
        if self.wait_spoken(pattern, 15) is not None:
            return True
        print("Orca never spoke the main window:\n" + presented(self.since_mark()), file=sys.stderr)
        return False

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "60", *keys], env=self.env, check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], env=self.env, check=True)

    def mark(self):
        """Starts a new stretch of the log; `since_mark` reads it."""
        self.mark_at = len(read(self.log))

    def since_mark(self):
        return read(self.log)[self.mark_at:]

    def wait_spoken(self, pattern, seconds=20):
        """Waits until Orca spoke a line matching `pattern` (a regular
        expression over the quoted text) since the mark; returns the match."""
        regex = re.compile(r"SPEECH OUTPUT: '(" + pattern + r")")
        found = []

        def check():
            match = regex.search(self.since_mark())
            if match:
                found.append(match)
            return bool(match)
        wait_for(check, seconds)
        return found[0] if found else None

    def step(self, what, keys, pattern, failures, seconds=20):
        """Presses `keys` and expects Orca to speak `pattern` (a regular
        expression); a miss goes into `failures` with what Orca did say."""
        self.mark()
        self.key(*keys)
        if self.wait_spoken(pattern, seconds) is None:
            failures.append(f"{what}: nothing like '{pattern}'\n  Orca since the step began:\n    " +
                            presented(self.since_mark()).replace("\n", "\n    "))
            return False
        time.sleep(1)
        return True

    def brailled(self, text, log_text=None):
        log_text = self.since_mark() if log_text is None else log_text
        return re.search(r"BRAILLE LINE:\s+'[^\n]*" + re.escape(text), log_text) is not None

    def close(self):
        # For a developer reading a failed run: TARNWICK_ORCA_LOG_COPY names
        # where the whole debug log is kept.
        if os.environ.get("TARNWICK_ORCA_LOG_COPY"):
            shutil.copyfile(self.log, os.environ["TARNWICK_ORCA_LOG_COPY"])
        stop(self.app)
        stop(self.orca)
        stop(self.speechd)
        shutil.rmtree(self.work, ignore_errors=True)


def spoken(text):
    """What Orca spoke, one utterance each; an utterance may span lines."""
    return [m.group(1) for m in re.finditer(r"SPEECH OUTPUT: '(.*?)' ?\{'established'", text, re.DOTALL)]


def brailled(text):
    return [m.group(1) for m in re.finditer(r"BRAILLE LINE:\s+'(.*)'", text)]


def stretch(log, before, pattern, seconds=20, settle=2):
    """Waits until Orca spoke `pattern` after `before`, then a little more; gives that stretch."""
    wait_for(lambda: re.search(pattern, " ".join(spoken(read(log)[before:]))), seconds)
    time.sleep(settle)
    return read(log)[before:]


def show(label, text):
    print(label + ":\n  " + "\n  ".join(presented(text).splitlines()))


def run_nested(script, arguments):
    """Runs `script` again inside a private X display and D-Bus session."""
    return run_in_private_display(script, arguments, NESTED)


def nested():
    return os.environ.get(NESTED) == "1"


def main(script, usage, run):
    """The command line of an Orca test, `script PROGRAM`: runs itself again
    inside a private display, starts Orca, then `run(session, program)`;
    gives the exit status."""
    if len(sys.argv) != 2:
        print(usage, file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    if not nested():
        return run_nested(script, [program])
    session = OrcaSession()
    try:
        session.start_orca()
        return run(session, program)
    except RuntimeError as error:
        print(error, file=sys.stderr)
        return 1
    finally:
        session.close()
