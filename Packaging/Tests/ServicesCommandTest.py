#!/usr/bin/env python3
"""vntservices run as root runs it, on a machine where systemd does not
manage the services (a staging unit folder, as in a container): --help and
a wrong command line, and stop, which stops the installation's running
service programs as systemd would (SIGTERM) and says so, and fails with a
sentence when nothing of the installation ran; remove, the package's
removal, which takes the units away whether a service ran or not. The installation is a folder
of the test's own with the build's vntservices and root server in its bin/;
the root server runs in the console on a port of the test's.

Usage: ServicesCommandTest.py --build DIR"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Shared", "TestSupport",
                                "python"))
from vnttest.ports import unused_port  # noqa: E402
from vnttest.processes import stop_process  # noqa: E402
from vnttest.waiting import wait_for_port  # noqa: E402

ARGUMENTS = None
SKIPPED = 77
TIME_LIMIT = 60
CLIENT = "HKLM\\Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client"


class ServicesCommandTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vnt-services-")
        self.addCleanup(shutil.rmtree, self.root, True)
        os.makedirs(os.path.join(self.root, "bin"))
        os.makedirs(os.path.join(self.root, "var", "log"))
        for program in ("Packaging/vntservices", "RootServer/Service/VNTRootServer"):
            shutil.copy2(os.path.join(ARGUMENTS.build, program), os.path.join(self.root, "bin"))
        self.environment = dict(os.environ, VNT_INSTALL_ROOT=self.root,
                                VNT_SYSTEMD_UNIT_DIR=os.path.join(self.root, "units"))

    def vntservices(self, *arguments):
        return subprocess.run([os.path.join(self.root, "bin", "vntservices")] + list(arguments), env=self.environment,
                              capture_output=True, text=True, timeout=TIME_LIMIT)

    def test_help_prints_the_usage_and_a_wrong_command_line_is_refused(self):
        run = self.vntservices("--help")
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertTrue(run.stdout.startswith("usage: vntservices install|stop|remove|list\n"), run.stdout)
        for word in ("install ", "stop ", "remove ", "list ", "Exit status"):
            self.assertIn(word, run.stdout)
        for arguments in ((), ("start",), ("stop", "now")):
            run = self.vntservices(*arguments)
            self.assertEqual((run.returncode, run.stdout), (2, ""), arguments)
            self.assertTrue(run.stderr.startswith("usage: vntservices"), run.stderr)

    def test_stop_without_systemd_stops_the_running_programs_or_says_it_stopped_nothing(self):
        port = unused_port()
        subprocess.run([os.path.join(ARGUMENTS.build, "Tools", "SettingsTool", "vntreg"), "set",
                        CLIENT + "\\_VNTRelay_HTTPServer_PortNumber", "value", "REG_SZ", str(port)],
                       env=self.environment, check=True, capture_output=True, timeout=TIME_LIMIT)
        server = subprocess.Popen([os.path.join(self.root, "bin", "VNTRootServer"), "-d"], env=self.environment,
                                  cwd="/", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, server)
        wait_for_port(port, "the root server to listen", TIME_LIMIT, server)

        run = self.vntservices("stop")
        self.assertEqual((run.returncode, run.stderr), (0, ""), run.stdout)
        self.assertEqual(run.stdout, "Stopped VNTRootServer (process %d).\n" % server.pid)
        self.assertEqual(server.wait(TIME_LIMIT), 0)

        run = self.vntservices("stop")
        self.assertEqual((run.returncode, run.stdout), (1, ""))
        self.assertEqual(run.stderr, "vntservices: systemd does not manage the services here, and no program of "
                                     "this installation's services runs: nothing was stopped\n")

    def test_remove_without_systemd_takes_the_units_away_when_no_service_runs(self):
        wants = os.path.join(self.root, "units", "multi-user.target.wants")
        os.makedirs(wants)
        os.symlink(os.path.join(self.root, "units", "VNTRootServer.service"),
                   os.path.join(wants, "VNTRootServer.service"))
        run = self.vntservices("remove")
        self.assertEqual((run.returncode, run.stderr), (0, ""), run.stdout)
        self.assertEqual(run.stdout, "No program of this installation's services was running.\n")
        self.assertEqual(os.listdir(wants), [])


def main():
    global ARGUMENTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    ARGUMENTS, rest = parser.parse_known_args()
    if os.geteuid() != 0:
        print("vntservices stops services only as root.")
        sys.exit(SKIPPED)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
