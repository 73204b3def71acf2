"""A private X display and D-Bus session for one accessibility test run."""
import os
import select
import signal
import subprocess
import sys
import time

START_SECONDS = 30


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
    deadline = time.monotonic() + START_SECONDS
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


def run_in_private_display(script, arguments, nested_variable):
    """Runs `script` again with `arguments` inside a private display and D-Bus
    session, with `nested_variable` set to 1; gives its exit status."""
    # A time-out's SIGTERM still stops the private server.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    server, display = start_display()
    try:
        # The server has no access control, so no authority file applies.
        env = {key: value for key, value in os.environ.items() if key != "XAUTHORITY"}
        env.update({nested_variable: "1", "DISPLAY": display})
        return subprocess.call(["dbus-run-session", "--", sys.executable, os.path.abspath(script),
                                *arguments], env=env)
    finally:
        server.terminate()
        server.wait()
