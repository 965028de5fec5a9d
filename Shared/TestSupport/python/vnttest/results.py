"""Running a suite so that a failing test shows how the programs it runs
are doing: each failure and error of the summary ends with every program
start_service started and not yet stopped, how it ended (or that it still
runs) and the end of its standard error."""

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
