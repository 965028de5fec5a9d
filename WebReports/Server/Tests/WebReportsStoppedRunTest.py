#!/usr/bin/env python3
"""A clean stop of VNTWebReportsServer during a scheduled PDF run is no
failure of the activity: the run is made again after the next start.
Walked over real sockets, the private PostgreSQL, the real PDF maker with
the system's headless chromium and the server's settings store:

- the administrator creates an activity that archives the Overview as a
  PDF once, now; the maker (VNTMakePDF, behind a script that holds it until
  the test lets it go) is started by the run;
- the server gets SIGTERM, as systemd stops it; once its listener is
  closed the maker goes on, and finds no page to print (the connection
  refused);
- the activity keeps no "LastRunFailure", and its attempt is put back: the
  server started again runs it, and the archive holds the PDF.

Skipped without chromium.

Usage: WebReportsStoppedRunTest.py --build BUILD_DIR --source SOURCE_DIR"""

import os
import shutil
import signal
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from vnttest.waiting import accepts, wait_until  # noqa: E402
from WebReportsCrossUserTest import UserClient, activity_form  # noqa: E402
from WebReportsServerTest import PASSWORD, Client  # noqa: E402

ARGUMENTS = None
REPORTS = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports"


def chromium_installed():
    return bool(shutil.which("chromium")) or os.path.exists("/usr/lib/chromium/chromium")


@unittest.skipUnless(chromium_installed(), "no headless chromium for the PDF maker")
class StoppedRunTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        root = cls.deployment.root
        cls.archive = os.path.join(root, "archive")
        os.makedirs(cls.archive)
        # The real maker, held while the hold file is there until the test
        # writes a line into the pipe (bounded: two minutes at most).
        cls.hold = os.path.join(root, "hold-maker")
        cls.started = os.path.join(root, "maker-started")
        cls.pipe = os.path.join(root, "maker-go")
        os.mkfifo(cls.pipe)
        maker = os.path.join(root, "held-maker")
        with open(maker, "w") as script:
            script.write("#!/bin/bash\nif [ -e '%s' ]; then\n  : > '%s'\n  exec 3<> '%s'\n  read -r -t 120 -u 3 go\n"
                         "fi\nexec '%s' \"$@\"\n" %
                         (cls.hold, cls.started, cls.pipe,
                          os.path.abspath(cls.deployment.tool("WebReports", "PDFMaker", "Program", "VNTMakePDF"))))
        os.chmod(maker, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH)
        try:
            cls.deployment.add_enterprise_database("Main", 3)
            for name, value in (("ArchivePath", cls.archive), ("PDFEnable", "1"), ("PDFExe", maker),
                                ("ProcessTimeLimit", "120")):
                cls.deployment.registry(REPORTS, name, value)
            cls.deployment.start()
            Client(cls.deployment.url).create_first_administrator(cls.deployment.setup_code(), "admin", PASSWORD)
        except BaseException:
            cls.deployment.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.release_maker()
        cls.deployment.stop()

    @classmethod
    def release_maker(cls):
        """Lets a held maker go on (nothing when none waits)."""
        if os.path.exists(cls.hold):
            os.remove(cls.hold)
        try:
            writer = os.open(cls.pipe, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            return  # no maker holds the pipe open
        try:
            os.write(writer, b"go\n")
        finally:
            os.close(writer)

    def option(self, number, name):
        return self.deployment.sql("select OptionValue from SCHEDULED_ACTIVITY_OPTIONS where ScheduledID = %s and "
                                   "OptionName = '%s'" % (number, name))

    def printed(self):
        folder = os.path.join(self.archive, "Printed")
        return os.path.isdir(folder) and any(os.path.exists(os.path.join(folder, run, "archive.pdf"))
                                             for run in os.listdir(folder))

    def test_a_run_cut_by_a_clean_stop_runs_again_after_the_start(self):
        with open(self.hold, "w"):
            pass
        admin = UserClient(self.deployment.url)
        _, _, page = admin.post_change(activity_form("Printed", ArchiveFormat="PDF"))
        number = self.deployment.sql("select ScheduledID from SCHEDULED_ACTIVITY_OPTIONS where OptionName = "
                                     "'ArchiveFolder' and OptionValue = 'Printed'")
        self.assertTrue(number, page[-2000:])
        self.assertTrue(wait_until(lambda: os.path.exists(self.started), 120), "the run never started its maker")
        # The run has used its attempt up.
        used_up = self.deployment.sql("select NextAttempt from SCHEDULED_ACTIVITY where ScheduledID = " + number)

        # Stopped as a service is stopped; the maker goes on once the
        # listener is closed, and its page is not there.
        server = self.deployment.process
        server.send_signal(signal.SIGTERM)
        port = self.deployment.port
        self.assertTrue(wait_until(lambda: not accepts(port)), "the listener stayed open")
        self.release_maker()
        server.wait(timeout=120)
        self.assertFalse(self.printed())
        self.assertEqual(self.option(number, "LastRunFailure"), "", "the stop was recorded as the run's failure")
        self.assertNotEqual(self.deployment.sql("select NextAttempt from SCHEDULED_ACTIVITY where ScheduledID = " +
                                                number), used_up, "the attempt was not put back")

        # Started again, the server makes the run.
        self.deployment.launch()
        self.assertTrue(wait_until(self.printed, 120), "the run was not made after the start")
        with open([os.path.join(self.archive, "Printed", run, "archive.pdf")
                   for run in os.listdir(os.path.join(self.archive, "Printed"))
                   if os.path.exists(os.path.join(self.archive, "Printed", run, "archive.pdf"))][0], "rb") as pdf:
            self.assertEqual(pdf.read(5), b"%PDF-")
        self.assertEqual(self.option(number, "LastRunFailure"), "")


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
