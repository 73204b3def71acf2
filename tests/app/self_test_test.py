#!/usr/bin/python3
"""`tarnwick --self-test` as a packager and a developer run it.

Each case runs the program in a folder of its own laid out as an installation
(the executable with UserGuide.html beside it), so the checks of the packaged
executable (version record and window identity) are made too. Homes and data
folders are temporary. Runs inside the test command's Xvfb and D-Bus session.

Usage: self_test_test.py PROGRAM SOURCE_DIR
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
SOURCE_DIR = None
# Generous: a hung self-test must not hang the test run.
RUN_LIMIT_SECONDS = 60
VERSION_SECTION = b".tarnwick_version"
FIXED_INFO_SIGNATURE = struct.pack("<I", 0xFEEF04BD)


def guide_source():
    for candidate in ("docs/UserGuide.html", "UserGuide.html"):
        path = os.path.join(SOURCE_DIR, candidate)
        if os.path.isfile(path):
            return path
    return None


def version_section_range(data):
    """(offset, size) of the version record section of a 64-bit ELF file."""
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    names_offset, = struct.unpack_from("<Q", data, shoff + shstrndx * shentsize + 0x18)
    for index in range(shnum):
        header = shoff + index * shentsize
        name_at, = struct.unpack_from("<I", data, header)
        offset, size = struct.unpack_from("<QQ", data, header + 0x18)
        start = names_offset + name_at
        if data[start:start + len(VERSION_SECTION) + 1] == VERSION_SECTION + b"\0":
            return offset, size
    raise AssertionError("the program has no version record section")


class SelfTestRun(unittest.TestCase):
    def setUp(self):
        # Outside the build tree: there the program is not the packaged one.
        self.root = tempfile.mkdtemp(prefix="tarnwick-self-test-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.install = os.path.join(self.root, "install")
        self.work = os.path.join(self.root, "work")
        os.makedirs(self.install)
        os.makedirs(self.work)
        self.program = os.path.join(self.install, "tarnwick")
        guide = guide_source()
        if guide:
            shutil.copy(guide, os.path.join(self.install, "UserGuide.html"))
        else:
            # Only its presence is checked by the self-test.
            with open(os.path.join(self.install, "UserGuide.html"), "w") as stand_in:
                stand_in.write("<!DOCTYPE html><title>Tarnwick User Guide</title>\n")
        self.log = os.path.join(self.work, "self-test.log")

    def install_program(self, patch_version=False):
        if not patch_version:
            try:
                os.link(PROGRAM, self.program)
                return
            except OSError:
                pass
        with open(PROGRAM, "rb") as source:
            data = bytearray(source.read())
        if patch_version:
            offset, size = version_section_range(data)
            fixed = data.find(FIXED_INFO_SIGNATURE, offset, offset + size)
            self.assertGreaterEqual(fixed, 0, "no fixed version information in the record")
            # The file version's least significant word: 2.6.40.0 becomes 2.6.40.1.
            low_word = fixed + 12
            struct.pack_into("<H", data, low_word, struct.unpack_from("<H", data, low_word)[0] + 1)
        with open(self.program, "wb") as target:
            target.write(data)
        os.chmod(self.program, 0o755)

    def run_self_test(self, log=True, arguments=("--self-test",), **extra_environment):
        environment = dict(os.environ)
        environment.pop("TARNWICK_SELF_TEST_LOG", None)
        environment.pop("TARNWICK_SELF_TEST_FAULT", None)
        home = os.path.join(self.root, "home")
        environment.update({
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_STATE_HOME": os.path.join(home, "state"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "ASAN_OPTIONS": "detect_leaks=0",
        })
        if log:
            environment["TARNWICK_SELF_TEST_LOG"] = self.log
        environment.update(extra_environment)
        return subprocess.run([self.program, *arguments], cwd=self.work, env=environment,
                              capture_output=True, text=True, timeout=RUN_LIMIT_SECONDS)

    def trace(self):
        with open(self.log + ".trace", encoding="utf-8") as trace:
            return trace.read()

    def test_passing_run_writes_three_trace_lines_and_no_diagnostic(self):
        self.install_program()
        result = self.run_self_test()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.trace(),
                         "Importing application.\nRunning self-test.\nSelf-test returned 0.\n")
        self.assertFalse(os.path.exists(self.log))

    def test_failed_check_ends_with_1_and_no_diagnostic(self):
        self.install_program()
        os.remove(os.path.join(self.install, "UserGuide.html"))
        result = self.run_self_test()
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(self.trace().splitlines()[-1], "Self-test returned 1.")
        self.assertFalse(os.path.exists(self.log))

    def test_run_without_the_variable_writes_no_file(self):
        self.install_program()
        before = sorted(os.listdir(self.install))
        result = self.run_self_test(log=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.listdir(self.work), [])
        self.assertEqual(sorted(os.listdir(self.install)), before)

    def test_other_arguments_are_ignored(self):
        self.install_program()
        result = self.run_self_test(arguments=("--verbose", "--self-test", "extra"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(self.trace().endswith("Self-test returned 0.\n"))

    def test_wrong_version_record_ends_with_2_and_the_mismatch(self):
        self.install_program(patch_version=True)
        result = self.run_self_test()
        self.assertEqual(result.returncode, 2, result.stderr)
        with open(self.log, encoding="utf-8") as diagnostic:
            text = diagnostic.read()
        self.assertTrue(text.startswith("FileVersion does not match the running application version.\n"),
                        text[:300])
        self.assertIn("Call stack:", text)
        self.assertEqual(self.trace().splitlines(),
                         ["Importing application.", "Running self-test.", "Self-test returned 2."])

    def test_toolkit_that_cannot_start_ends_with_2_and_the_reason_in_the_trace(self):
        self.install_program()
        result = self.run_self_test(DISPLAY=":4321", WAYLAND_DISPLAY="")
        self.assertEqual(result.returncode, 2, result.stderr)
        lines = self.trace().splitlines()
        self.assertEqual(lines[0], "Importing application.")
        self.assertEqual(lines[1], "The toolkit could not start: the graphical display could not be opened.")
        self.assertNotIn("Running self-test.", lines)
        self.assertEqual(lines[-1], "Self-test returned 2.")
        self.assertFalse(os.path.exists(self.log))

    def test_window_identity_switched_off_is_an_error(self):
        self.install_program()
        result = self.run_self_test(TARNWICK_WINDOW_IDENTITY="0")
        self.assertEqual(result.returncode, 2, result.stderr)
        with open(self.log, encoding="utf-8") as diagnostic:
            self.assertTrue(diagnostic.read().startswith(
                "A control identifies a different module from the application executable.\n"))

    def test_hung_check_gets_the_watchdog_dump_of_every_thread(self):
        self.install_program()
        result = self.run_self_test(TARNWICK_SELF_TEST_FAULT="hang-until-watchdog")
        self.assertEqual(result.returncode, 2, result.stderr)
        trace = self.trace()
        lines = trace.splitlines()
        self.assertEqual(lines[:2], ["Importing application.", "Running self-test."])
        self.assertEqual(lines[-1], "Self-test returned 2.")
        dump = trace[trace.index("Stacks of all threads after 10 seconds:"):trace.index("End of stack dump.")]
        threads = [line for line in dump.splitlines() if line.startswith("Thread ")]
        self.assertEqual(len(threads), len(set(threads)))
        self.assertGreaterEqual(len(threads), 2, dump)
        self.assertIn("(the dumping thread)", dump)
        # The held main thread answered with its own stack.
        self.assertIn("self_test_held_for_watchdog", dump)
        with open(self.log, encoding="utf-8") as diagnostic:
            self.assertIn("held on purpose", diagnostic.read())

    def test_crash_dumps_every_thread_into_the_trace(self):
        self.install_program()
        result = self.run_self_test(TARNWICK_SELF_TEST_FAULT="crash")
        self.assertEqual(result.returncode, -signal.SIGSEGV, result.stderr)
        trace = self.trace()
        self.assertIn("Fatal signal 11 (SEGV).", trace)
        self.assertIn("Stacks of all threads at the crash:", trace)
        dump = trace[trace.index("Stacks of all threads at the crash:"):trace.index("End of stack dump.")]
        self.assertIn("(the dumping thread)", dump)
        # The crashed thread's own stack passes through the self-test.
        self.assertIn("_ZN8tarnwick9self_testEv", dump)
        self.assertNotIn("Self-test returned", trace)

    def test_without_accessibility_bus_says_so(self):
        self.install_program()
        result = self.run_self_test(DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/tarnwick-no-bus")
        self.assertIn("no AT-SPI accessibility bus is running", result.stderr)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_with_accessibility_bus_says_nothing_about_it(self):
        self.install_program()
        result = self.run_self_test()
        self.assertNotIn("AT-SPI", result.stderr)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv[1])
    SOURCE_DIR = sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
