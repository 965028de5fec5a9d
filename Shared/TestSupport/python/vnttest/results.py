"""Running a suite so that a failing test shows how the programs it runs
are doing: each failure and error of the summary ends with every program
start_service started and not yet stopped, how it ended (or that it still
runs) and the end of its standard error."""

import argparse
import sys
import unittest

from vnttest.outcome import describe
from vnttest.processes import started_services


def services_text():
    """Every program started and not stopped, described; "" when none."""
    return "".join("\n%s\n" % describe(process) for process in started_services())


class ServicesOnFailureResult(unittest.TextTestResult):
    """A text result whose failures and errors end with services_text()."""

    def _note(self, entries, count_before):
        if len(entries) > count_before:
            text = services_text()
            if text:
                test, trace = entries[-1]
                entries[-1] = (test, trace + "\nThe programs under test:" + text)

    def addError(self, test, err):
        before = len(self.errors)
        super().addError(test, err)
        self._note(self.errors, before)

    def addFailure(self, test, err):
        before = len(self.failures)
        super().addFailure(test, err)
        self._note(self.failures, before)

    def addSubTest(self, test, subtest, err):
        errors, failures = len(self.errors), len(self.failures)
        super().addSubTest(test, subtest, err)
        self._note(self.errors, errors)
        self._note(self.failures, failures)


def run_tests(argv, verbosity=2):
    """unittest.main over the calling module's tests with the result above;
    the result."""
    runner = unittest.TextTestRunner(resultclass=ServicesOnFailureResult, verbosity=verbosity)
    return unittest.main(module="__main__", argv=argv, exit=False, testRunner=runner).result


def suite_arguments():
    """The command line of a suite that runs the built programs: the
    namespace with its --build and --source folders, and the rest of the
    command line, which is unittest's."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    return parser.parse_known_args()


def suite_status(rest):
    """Runs the calling module's tests over the rest of its command line (as
    run_tests); the exit status: 0 when every test passed, else 1."""
    result = run_tests([sys.argv[0]] + rest)
    return 0 if result.wasSuccessful() else 1
