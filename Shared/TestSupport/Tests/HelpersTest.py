#!/usr/bin/env python3
"""The shared Python test helpers with real processes: a program that
start_service started keeps its standard error in a file beside its log,
and how it ended (exit status or signal) with the end of that file shows up
where a test fails: in a wait that finds it ended, in its stop, and in the
summary of a failing test of a suite run by run_tests."""

import io
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
from contextlib import redirect_stderr

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
from vnttest.processes import start_service, started_services, stop_process  # noqa: E402
from vnttest.results import ServicesOnFailureResult  # noqa: E402
from vnttest.waiting import wait_for, wait_for_log  # noqa: E402

# A program that says it is ready in its log, writes to its standard error,
# then does what its argument says: wait for SIGTERM, end with a status, end
# by a signal, end with status 1 on SIGTERM, or end after a sanitizer's
# report of 201 lines.
PROGRAM = r"""
import os, signal, sys, time
how = sys.argv[2]
if how == "fail-on-term":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
with open(sys.argv[1], "a") as log:
    log.write("ready\n")
if how == "sanitizer":
    print("noise before the report", file=sys.stderr)
    print("==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x1", file=sys.stderr)
for line in range(200):
    print("report line %d" % line, file=sys.stderr)
sys.stderr.flush()
if how == "sanitizer":
    sys.exit(1)
if how == "status":
    sys.exit(3)
if how == "signal":
    os.kill(os.getpid(), signal.SIGSEGV)
while True:
    time.sleep(1)  # the program's idle, until a signal ends it
"""


class HelpersTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vnttest-helpers-")
        self.log = os.path.join(self.folder, "status.log")
        self.script = os.path.join(self.folder, "program.py")
        with open(self.script, "w") as out:
            out.write(PROGRAM)
        self.processes = []

    def tearDown(self):
        with redirect_stderr(io.StringIO()):
            for process in self.processes:
                stop_process(process)
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, how):
        process, _ = start_service([sys.executable, self.script, self.log, how], dict(os.environ), log=self.log,
                                   pattern="ready")
        self.processes.append(process)
        return process

    def test_standard_error_is_kept_beside_the_log(self):
        process = self.start("term")
        path = os.path.join(self.folder, os.path.basename(sys.executable) + ".stderr")
        self.assertEqual(process.error_path, path)
        wait_for_log(path, r"report line 199", process=process)
        self.assertIn(process, started_services())
        printed = io.StringIO()
        with redirect_stderr(printed):
            self.assertEqual(stop_process(process), -signal.SIGTERM)
        # A clean stop says nothing, and the program is no longer listed.
        self.assertEqual(printed.getvalue(), "")
        self.assertNotIn(process, started_services())

    def test_an_unexpected_end_shows_its_status_and_the_end_of_its_standard_error(self):
        cases = [("status", "exited with status 3"), ("signal", "ended by signal SIGSEGV (11)")]
        for how, ending in cases:
            with self.subTest(how=how):
                process = self.start(how)
                # A wait on the process fails at once, saying how it ended.
                with self.assertRaises(AssertionError) as raised:
                    wait_for(lambda: False, "something it never does", process=process)
                message = str(raised.exception)
                self.assertIn(ending, message)
                self.assertIn("report line 199", message)
                # Only the end of a long standard error.
                self.assertNotIn("report line 0\n", message)
                # Its stop says the same.
                printed = io.StringIO()
                with redirect_stderr(printed):
                    stop_process(process)
                self.assertIn("ended before it was stopped", printed.getvalue())
                self.assertIn(ending, printed.getvalue())
                self.assertIn("report line 199", printed.getvalue())

    def test_a_sanitizer_report_is_shown_whole(self):
        process = self.start("sanitizer")
        with self.assertRaises(AssertionError) as raised:
            wait_for(lambda: False, "something it never does", process=process)
        message = str(raised.exception)
        self.assertIn("exited with status 1", message)
        self.assertIn("==4242==ERROR: AddressSanitizer: heap-use-after-free", message)
        self.assertIn("report line 0\n", message)
        self.assertIn("report line 199", message)
        self.assertNotIn("noise before the report", message)

    def test_a_stop_that_does_not_end_cleanly_is_described(self):
        process = self.start("fail-on-term")
        wait_for_log(process.error_path, r"report line 199", process=process)
        printed = io.StringIO()
        with redirect_stderr(printed):
            self.assertEqual(stop_process(process), 1)
        self.assertIn("did not end cleanly", printed.getvalue())
        self.assertIn("exited with status 1", printed.getvalue())

    def test_a_failing_test_lists_the_programs_under_test(self):
        running = self.start("term")
        crashed = self.start("signal")
        wait_for(lambda: crashed.poll() is not None, "the program to end by its signal")

        class Suite(unittest.TestCase):
            def test_fails(self):
                self.fail("on purpose")

            def test_errs_in_a_subtest(self):
                with self.subTest(case=1):
                    raise RuntimeError("on purpose")

            def test_passes(self):
                pass

        stream = io.StringIO()
        result = unittest.TextTestRunner(stream=stream, resultclass=ServicesOnFailureResult).run(
            unittest.defaultTestLoader.loadTestsFromTestCase(Suite))
        self.assertEqual((len(result.failures), len(result.errors), result.testsRun), (1, 1, 3))
        for _, text in result.failures + result.errors:
            self.assertIn("on purpose", text)
            self.assertIn("(process %d) still running" % running.pid, text)
            self.assertIn("(process %d) ended by signal SIGSEGV" % crashed.pid, text)
            self.assertIn("report line 199", text)
        self.assertIn("ended by signal SIGSEGV", stream.getvalue())


if __name__ == "__main__":
    unittest.main(verbosity=2)
