"""What the screen-reader tests share: a private display, the accessibility
tree, key presses, checks gathered over a run, and a headless session with the
real Orca whose debug log tells what it spoke and brailled.

A test script re-runs itself inside its own X display and D-Bus session
(`run_nested`, with openbox managing its windows as a desktop would), so that
neither Orca nor the accessibility tree sees another
test's windows. `OrcaSession` starts speech-dispatcher (null audio) and Orca
with a private HOME and XDG_RUNTIME_DIR, Orca in a PID namespace of its own so
that it starts beside the user's own Orca, starts the program under test, presses
keys with xdotool and reads Orca's debug log from a mark: `spoken(pattern)`
and `brailled(pattern)` search each utterance (SPEECH OUTPUT) and braille line
(BRAILLE LINE) since the mark with a regular expression. `step` presses keys
and expects speech; `expect` records a failure with what Orca presented, and
`report` gives them all at the end.
"""
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
NESTED = "TARNWICK_SCREEN_READER_NESTED"
DISPLAY_START_SECONDS = 30


def wait_for(probe, seconds, interval=0.1):
    """Polls probe() until it gives something true; returns that, or the last
    (false) value once the time is up. A probe that raises counts as None: an
    accessible object may go away while it is read."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            value = probe()
        except Exception:
            value = None
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as handle:
            return handle.read()
    except FileNotFoundError:
        return ""


def stop(process):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


# The private display.

def start_display():
    """A private Xvfb on a display number the server itself picks and locks.

    `xvfb-run -a` guesses a free number and can lose the race to a test
    running beside it; the program then fails to open its display and the
    test sees no application at all. `-noreset`: Xvfb otherwise resets when its
    last client leaves (the accessibility bus launcher does so early) and
    drops a program that connects at that moment. Gives (server, display name).
    """
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + DISPLAY_START_SECONDS
    with os.fdopen(read_end, "rb", buffering=0) as pipe:
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([pipe], [], [], 0.5)
            if ready:
                chunk = pipe.read(16)
                if not chunk:
                    break
                number += chunk
    if not number.strip().isdigit():
        server.kill()
        server.wait()
        raise RuntimeError("Xvfb did not start.")
    return server, ":" + number.strip().decode()


def run_nested(script, arguments):
    """Runs `script` again with `arguments` inside a private display and D-Bus
    session; gives its exit status."""
    # A time-out's SIGTERM still stops the private server.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    server, display = start_display()
    manager = None
    try:
        # The server has no access control, so no authority file applies.
        env = {key: value for key, value in os.environ.items() if key != "XAUTHORITY"}
        env.update({NESTED: "1", "DISPLAY": display})
        manager = start_window_manager(env)
        return subprocess.call(["dbus-run-session", "--", sys.executable, os.path.abspath(script), *arguments],
                               env=env)
    finally:
        if manager is not None:
            stop(manager)
        server.terminate()
        server.wait()


def start_window_manager(env):
    """Openbox on the private display, as a user's desktop has a window
    manager: it activates a new window once. Without one, GTK hands a new
    dialog the focus, takes it back and gives it again, and Orca presents
    the window twice, which no user would hear."""
    if shutil.which("openbox") is None:
        raise RuntimeError("openbox is missing; scripts/install-deps.sh --test installs it.")
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)

    def managing():
        probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                               text=True, check=False)
        return "window id" in probe.stdout

    if not wait_for(managing, DISPLAY_START_SECONDS):
        stop(manager)
        raise RuntimeError("openbox did not start managing the private display.")
    return manager


def nested():
    return os.environ.get(NESTED) == "1"


# The keyboard, through the X server as a user's keys arrive.

def press(*keys, env=None):
    """Presses each of `keys` (xdotool names such as "ctrl+comma") in turn."""
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "60", *keys], env=env, check=True, timeout=60)


def type_text(text, env=None):
    subprocess.run(["xdotool", "type", "--delay", "20", text], env=env, check=True, timeout=60)


# The accessibility tree (pyatspi is imported inside the private session only).

def find_application(name, seconds):
    """The application `name` on the accessibility bus once it has a window, or None."""
    import pyatspi

    def probe():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name and app.childCount > 0:
                return app
        return None
    return wait_for(probe, seconds, 0.3)


def has_state(node, state):
    try:
        return node.getState().contains(state)
    except Exception:
        return False


def focused(node):
    import pyatspi
    return has_state(node, pyatspi.STATE_FOCUSED)


def find_node(root, role, name):
    """The first node below `root`, depth first, with `role` and `name`."""
    for child in root:
        if child is None:
            continue
        if child.getRoleName() == role and child.name == name:
            return child
        found = find_node(child, role, name)
        if found is not None:
            return found
    return None


def give_focus(node, seconds, interval=0.3):
    """Asks AT-SPI to focus `node` until it has the keyboard focus; grabbing
    also raises its window. True once it has."""
    def probe():
        if focused(node):
            return True
        node.queryComponent().grabFocus()
        return False
    return bool(wait_for(probe, seconds, interval))


# Checks.

class Checks:
    """Failures gathered over a run and reported together at its end.
    `context()` adds what helps to read a failure (for Orca, what it presented)."""

    def __init__(self, context=None):
        self.failures = []
        self.context = context

    def expect(self, condition, what):
        """Records `what` as a failure unless `condition` holds; gives `condition`."""
        if not condition:
            detail = self.context() if self.context else ""
            self.failures.append(what + ("\n" + detail if detail else ""))
        return condition

    def report(self, summary):
        """Prints the failures, or `summary` when there is none; gives the exit status.
        A run that ended early without a failure and without a summary fails too."""
        if summary is None and not self.failures:
            self.failures.append("the run ended without a verdict")
        if self.failures:
            print("\n".join(self.failures), file=sys.stderr)
            return 1
        print(summary)
        return 0


# Orca's debug log. Each record starts with a time stamp; Orca indents a
# record's further lines by the stamp's width.
RECORD = re.compile(r"(?:\d\d:\d\d:\d\d\.\d+ - )?(SPEECH OUTPUT|BRAILLE LINE): +'(.*)$")
CONTINUATION = " " * 18
# After the quoted utterance: an optional voice name and the voice settings.
SPEECH_TAIL = re.compile(r"'(?: voice=\w+)? ?(?:\{.*\})?\s*$", re.DOTALL)


def records(log_text, kind):
    """The quoted texts of the `kind` records ("SPEECH OUTPUT" or "BRAILLE
    LINE") of `log_text`, each over as many lines as it spans."""
    found = []
    lines = None

    def finish():
        record = "\n".join(lines)
        if kind == "SPEECH OUTPUT":
            tail = SPEECH_TAIL.search(record)
            # A record Orca is still writing has no tail yet.
            return record[:tail.start()] if tail else record
        return record[:-1] if record.endswith("'") else record

    for line in log_text.split("\n"):
        if lines is not None and line.startswith(CONTINUATION):
            lines.append(line[len(CONTINUATION):])
            continue
        if lines is not None:
            found.append(finish())
            lines = None
        match = RECORD.match(line)
        if match and match.group(1) == kind:
            lines = [match.group(2)]
    if lines is not None:
        found.append(finish())
    return found


def utterances(log_text):
    """What Orca spoke in `log_text`, one utterance each."""
    return records(log_text, "SPEECH OUTPUT")


def braille_lines(log_text):
    """What Orca brailled in `log_text`, one display line each."""
    return records(log_text, "BRAILLE LINE")


def presented(log_text):
    """The spoken and brailled lines of a stretch of Orca's log, for a reader."""
    return "\n".join(l for l in log_text.splitlines() if "SPEECH OUTPUT" in l or "BRAILLE LINE" in l)


def search_in_order(texts, patterns):
    """The match of the last of `patterns`, each found (re.search) in a text
    after the one the previous pattern was found in; None when one is missing."""
    match = None
    start = 0
    for pattern in patterns:
        regex = re.compile(pattern)
        for index in range(start, len(texts)):
            match = regex.search(texts[index])
            if match:
                start = index + 1
                break
        else:
            return None
    return match


def other_orcas():
    """Orca processes of this user, the ones our tests start through
    orca_line_buffered.py included."""
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-f", r"(^|/)orca( |$)|orca_line_buffered\.py"],
                           capture_output=True, text=True)
    return [p for p in found.stdout.split() if p and int(p) != os.getpid()]


# Orca refuses to start while another process named orca of this user runs
# (the user's own screen reader, or another test's). In a PID namespace of its
# own, with its own /proc, it sees no other. A user namespace that maps the
# user to itself lets anyone make one; root may also do without it.
ISOLATIONS = (["unshare", "--map-current-user", "--pid", "--fork", "--mount-proc", "--kill-child"],
              ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"])


def isolation():
    """The command prefix that runs a program in a PID namespace of its own
    on this machine, or None when the system allows none."""
    for prefix in ISOLATIONS:
        try:
            probe = subprocess.run(prefix + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   timeout=30)
        except (OSError, subprocess.TimeoutExpired):
            continue
        if probe.returncode == 0:
            return prefix
    return None


def stop_isolated(process):
    """Stops a program started under an isolation prefix. The unshare command
    passes no signal on, so its child (the namespace's first process, which
    handles SIGTERM) is asked to end; once unshare ends, the kernel ends
    everything left in the namespace."""
    if process is None or process.poll() is not None:
        return
    children = subprocess.run(["pgrep", "-P", str(process.pid)], capture_output=True, text=True).stdout.split()
    for child in children:
        try:
            os.kill(int(child), signal.SIGTERM)
        except (ProcessLookupError, ValueError):
            pass
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class OrcaSession(Checks):
    """Orca and the program under test inside the private session; the checks of one run."""

    def __init__(self):
        super().__init__(self.presented_since_mark)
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
        self.isolation = None
        self.mark_at = 0

    def start_orca(self):
        speechd_conf = os.path.join(self.work, "speech-dispatcher")
        shutil.copytree("/etc/speech-dispatcher", speechd_conf)
        with open(os.path.join(speechd_conf, "speechd.conf"), "a") as conf:
            # Without an audio device Orca blocks after a few utterances.
            conf.write('\nAudioOutputMethod "alsa"\nAudioALSADevice "null"\n')
        self.speechd = subprocess.Popen(["speech-dispatcher", "-s", "-t", "0", "-C", speechd_conf], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.isolation = isolation()
        if self.isolation is None:
            # Without a namespace of its own Orca would refuse to start beside another.
            print("No PID namespace is available: waiting for other Orcas of this user to end.", file=sys.stderr)
            if not wait_for(lambda: not other_orcas(), 120, 1):
                raise RuntimeError("another Orca of this user kept running")
        # Orca now and then stalls while it starts on a loaded machine (the
        # rest of the test run beside it); a second start gets through.
        for attempt in (1, 2):
            self.orca = subprocess.Popen((self.isolation or []) +
                                         [sys.executable, os.path.join(HERE, "orca_line_buffered.py"),
                                          "--debug-file=" + self.log], env=self.env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
            if wait_for(lambda: "About to launch Orca" in read(self.log), 60):
                break
            self.stop_orca()
            if attempt == 2:
                raise RuntimeError("Orca did not start:\n" + read(self.log)[-3000:])
        time.sleep(2)

    def stop_orca(self):
        if self.isolation is None:
            stop(self.orca)
        else:
            stop_isolated(self.orca)

    def start_program(self, argv, output=False, **env):
        """Starts the program under test with `env` added; with `output` its
        standard output is kept for `self.app.communicate()`."""
        self.app = subprocess.Popen(argv, env=dict(self.env, ASAN_OPTIONS="detect_leaks=0", **env),
                                    stdout=subprocess.PIPE if output else None, text=output or None)
        return self.app

    def start_journey(self, program, name, **env):
        """Starts the journey program (the main window against the local test
        service) in a work folder `name` of its own, holding an empty
        recordings folder, from a new mark; gives the folder and the log of
        the requests the service received."""
        work = os.path.join(self.work, name)
        os.makedirs(os.path.join(work, "recordings"))
        requests = os.path.join(work, "requests.log")
        self.mark()
        self.start_program([program, requests, work], **env)
        return work, requests

    def main_window_ready(self, requests, settle=1):
        """Waits until Orca spoke the main window and the window asked the
        service for its presets, then lets Orca settle; False when the
        window was never spoken."""
        if not self.wait_main_window():
            return False
        wait_for(lambda: "GET /api/presets.json" in read(requests), 20)
        time.sleep(settle)
        return True

    def wait_main_window(self, seconds=30):
        """Waits until Orca spoke the main window. Under load Orca may miss
        the window's first activation while it is still settling; focusing the
        window once more gives it a second chance, as a user would."""
        pattern = "Main sections|Singletrack page tab"
        if self.spoken(pattern, seconds=seconds):
            return True
        if self.app is not None:
            subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid), "windowfocus"],
                           env=self.env, check=False)
        return self.expect(self.spoken(pattern, seconds=15), "Orca never spoke the main window")

    def key(self, *keys):
        press(*keys, env=self.env)

    def type(self, text):
        type_text(text, env=self.env)

    def mark(self):
        """Starts a new stretch of the log; the checks below read from here."""
        self.mark_at = len(read(self.log))

    def since_mark(self):
        return read(self.log)[self.mark_at:]

    def presented_since_mark(self):
        return "  Orca since the step began:\n    " + presented(self.since_mark()).replace("\n", "\n    ")

    def spoken(self, *patterns, seconds=0):
        """The match once Orca spoke, since the mark, an utterance matching
        each of `patterns` (regular expressions, searched in one utterance),
        each after the previous one; None if not within `seconds`."""
        return wait_for(lambda: search_in_order(utterances(self.since_mark()), patterns), seconds)

    def times_spoken(self, pattern):
        """How many utterances since the mark match `pattern` (a regular
        expression searched in each): what was heard once is 1."""
        return sum(1 for text in utterances(self.since_mark()) if re.search(pattern, text))

    def brailled(self, *patterns, seconds=0):
        """As `spoken`, for the lines Orca put on the braille display."""
        return wait_for(lambda: search_in_order(braille_lines(self.since_mark()), patterns), seconds)

    def step(self, what, keys, pattern, seconds=20, settle=1):
        """Presses `keys` from a new mark and expects Orca to speak `pattern`
        within `seconds`, then lets it finish for `settle` seconds; gives the match."""
        self.mark()
        self.key(*keys)
        found = self.spoken(pattern, seconds=seconds)
        if self.expect(found, f"{what}: nothing like '{pattern}'"):
            time.sleep(settle)
        return found

    def report(self, summary):
        if summary is not None and not self.failures:
            summary += "\n" + presented(read(self.log))
        return super().report(summary)

    def close(self):
        # For a developer reading a failed run: TARNWICK_ORCA_LOG_COPY names
        # where the whole debug log is kept.
        if os.environ.get("TARNWICK_ORCA_LOG_COPY") and os.path.exists(self.log):
            shutil.copyfile(self.log, os.environ["TARNWICK_ORCA_LOG_COPY"])
        stop(self.app)
        self.stop_orca()
        stop(self.speechd)
        shutil.rmtree(self.work, ignore_errors=True)


def main(script, usage, run):
    """The command line of an Orca test, `script PROGRAM`: runs itself again
    inside a private display, starts Orca, then `run(session, program)`, which
    gives what Orca presented in a sentence, or None when it stopped early;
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
        return session.report(run(session, program))
    except RuntimeError as error:
        print(error, file=sys.stderr)
        return 1
    finally:
        session.close()
