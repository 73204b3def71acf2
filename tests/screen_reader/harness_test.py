#!/usr/bin/python3
"""The harness itself: how it reads Orca's debug log, matches speech and
braille, waits and gathers failures. The log excerpt has the shapes Orca 43
writes (see orca/speech.py and orca/braille.py): a time stamp, the quoted
text, the voice settings after speech, and further lines of a record indented
by the stamp's width.

Usage: harness_test.py
"""
import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness

LOG = "\n".join([
    "06:00:41.711212 - SPEECH OUTPUT: 'Screen reader on.'{'established': False}",
    "06:00:41.714121 - SPEECH DISPATCHER: Speaking '<speak>Screen reader on.</speak>' ",
    "                  ORCA rate 5.0, pitch 5.0, volume 5.0, language en, punctuation: NONE ",
    "06:00:44.915426 - BRAILLE LINE:  'Tarnwick application Role in mix: Background combo box'",
    "06:00:44.915572 -      VISIBLE:  'Role in mix: Background combo bo', cursor=14",
    "06:00:44.936382 - SPEECH OUTPUT: 'Role in mix: combo box.'{'established': False}",
    "06:00:44.938665 - SPEECH OUTPUT: 'Background.'{'established': False}",
    "06:00:50.232796 - SPEECH OUTPUT: 'left shift ' {'established': False}",
    "06:00:50.300000 - SPEECH OUTPUT: 'A' voice=uppercase{'established': False, 'average-pitch': 5.6}",
    "06:00:50.452464 - BRAILLE LINE:  'Help for Role in mix dialog Current choice: Ducking background.",
    "                  ",
    "                  Editing several tracks:'",
    "06:00:50.465821 - SPEECH OUTPUT: 'Help for Role in mix dialog Current choice: Ducking background.",
    "                  ",
    "                  Untouched controls keep each track's own setting.'{'established': False}",
    "06:00:50.468020 - SPEECH DISPATCHER: Speaking '<speak>Help</speak>' ",
    "                  ORCA rate 5.0",
    "SPEECH OUTPUT: 'Read in full without voice settings.'",
    "06:00:51.000000 - SPEECH OUTPUT: 'Written up to here",
])


class ReadingTheLog(unittest.TestCase):
    def test_each_utterance_is_its_quoted_text_over_all_its_lines(self):
        self.assertEqual(harness.utterances(LOG), [
            "Screen reader on.",
            "Role in mix: combo box.",
            "Background.",
            "left shift ",
            "A",
            "Help for Role in mix dialog Current choice: Ducking background.\n\n"
            "Untouched controls keep each track's own setting.",
            "Read in full without voice settings.",
            # Orca has not written the end of this record yet.
            "Written up to here",
        ])

    def test_each_braille_line_is_its_quoted_text_and_visible_parts_are_left_out(self):
        self.assertEqual(harness.braille_lines(LOG), [
            "Tarnwick application Role in mix: Background combo box",
            "Help for Role in mix dialog Current choice: Ducking background.\n\nEditing several tracks:",
        ])

    def test_presented_keeps_the_first_line_of_each_spoken_and_brailled_record(self):
        lines = harness.presented(LOG).splitlines()
        self.assertEqual(len(lines), 10)
        self.assertTrue(all("SPEECH OUTPUT" in line or "BRAILLE LINE" in line for line in lines))


class MatchingInOrder(unittest.TestCase):
    TEXTS = ["Role in mix: combo box.", "Background.", "Help for Role in mix", "Ducking background."]

    def test_each_pattern_is_searched_in_a_later_text_than_the_previous_one(self):
        cases = [
            (["Role in mix", "Background"], "Background"),
            (["^Background\\.$"], "Background."),
            (["Role in mix", "Role in mix", "Ducking"], "Ducking"),
            (["Ducking background"], "Ducking background"),
            # Case counts.
            (["\\w* ?background"], "Ducking background"),
        ]
        for patterns, matched in cases:
            with self.subTest(patterns=patterns):
                match = harness.search_in_order(self.TEXTS, patterns)
                self.assertIsNotNone(match)
                self.assertEqual(match.group(0), matched)

    def test_a_pattern_out_of_order_missing_or_spanning_two_texts_matches_nothing(self):
        for patterns in (["Ducking", "Role in mix"], ["Background", "Background"], ["Role in mix.*Background"],
                         ["^Help", "^Role"], ["Missing"], ["^background"]):
            with self.subTest(patterns=patterns):
                self.assertIsNone(harness.search_in_order(self.TEXTS, patterns))


class Waiting(unittest.TestCase):
    def test_gives_the_first_true_value_of_the_probe(self):
        answers = iter([None, "", "found", "later"])
        self.assertEqual(harness.wait_for(lambda: next(answers), 5, 0.01), "found")

    def test_a_probe_that_raises_counts_as_nothing_until_the_time_is_up(self):
        calls = []

        def probe():
            calls.append(1)
            raise LookupError("the node went away")
        self.assertIsNone(harness.wait_for(probe, 0.2, 0.01))
        self.assertGreater(len(calls), 2)

    def test_gives_the_last_false_value_once_the_time_is_up(self):
        self.assertEqual(harness.wait_for(lambda: 0, 0.1, 0.01), 0)


class GatheringFailures(unittest.TestCase):
    def report(self, checks, summary):
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = checks.report(summary)
        return status, out.getvalue(), err.getvalue()

    def test_every_failure_is_reported_with_its_context_and_fails_the_run(self):
        checks = harness.Checks(lambda: "  what Orca said")
        self.assertTrue(checks.expect(True, "not recorded"))
        self.assertIsNone(checks.expect(None, "first"))
        self.assertFalse(checks.expect(False, "second"))
        status, out, err = self.report(checks, "all well")
        self.assertEqual(status, 1)
        self.assertEqual(out, "")
        self.assertEqual(err, "first\n  what Orca said\nsecond\n  what Orca said\n")

    def test_a_run_without_failures_prints_its_summary_and_one_without_a_verdict_fails(self):
        self.assertEqual(self.report(harness.Checks(), "all well"), (0, "all well\n", ""))
        self.assertEqual(self.report(harness.Checks(), None), (1, "", "the run ended without a verdict\n"))


class BesideAnotherOrca(unittest.TestCase):
    """Orca looks for other processes named orca of its user (pgrep -u UID -x
    orca) and refuses to start when it finds one; the isolation must hide the
    user's own Orca from it and still stop everything it started."""

    def setUp(self):
        self.prefix = harness.isolation()
        if self.prefix is None:
            self.skipTest("this system offers no PID namespace")
        self.work = tempfile.mkdtemp(prefix="tarnwick-isolation-")
        self.addCleanup(shutil.rmtree, self.work, True)
        # A process named orca of this user, as the user's own screen reader is.
        named_orca = os.path.join(self.work, "orca")
        shutil.copy(shutil.which("sleep"), named_orca)
        self.outside = subprocess.Popen([named_orca, "60"])
        self.addCleanup(harness.stop, self.outside)

    def orcas(self, prefix):
        found = subprocess.run(prefix + ["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True,
                               text=True)
        return found.stdout.split()

    def test_the_other_orca_is_seen_outside_and_not_inside(self):
        self.assertIn(str(self.outside.pid), self.orcas([]))
        self.assertEqual(self.orcas(self.prefix), [])

    def test_stopping_ends_the_isolated_program_and_what_it_started(self):
        marker = os.path.join(self.work, "started")
        # A first process that handles SIGTERM, with a child of its own, as Orca does.
        script = ("import signal, subprocess, sys, time\n"
                  "signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))\n"
                  "subprocess.Popen(['sleep', '120'])\n"
                  f"open({marker!r}, 'w').close()\n"
                  "time.sleep(120)\n")
        isolated = subprocess.Popen(self.prefix + [sys.executable, "-c", script])
        self.assertTrue(harness.wait_for(lambda: os.path.exists(marker), 20))

        def children(pid):
            return subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
        first = children(isolated.pid)
        self.assertEqual(len(first), 1)
        grandchildren = children(first[0])
        self.assertEqual(len(grandchildren), 1)
        harness.stop_isolated(isolated)
        # The first process ended through its own handler, not killed after a wait.
        self.assertEqual(isolated.returncode, 0)
        # Its child has gone with the namespace.
        self.assertTrue(harness.wait_for(lambda: not os.path.exists(f"/proc/{grandchildren[0]}"), 10))


if __name__ == "__main__":
    unittest.main(verbosity=2)
