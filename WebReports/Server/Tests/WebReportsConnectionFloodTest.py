#!/usr/bin/env python3
"""VNTWebReportsServer under connection floods, over real sockets and a real
reporting database: more connections than the server has places, silent,
sending a request head a byte a second that never ends, or posting a form
at 256 bytes a second (above the minimum rate the settings ask, so that the
rate limit alone does not see them off), each from one address and from
many loopback addresses, every connection the server closes opened again
at once. Under each an ordinary browser at an address of its own asks for
the login page, and each time it gets it.

The limits are set low (64 connections, a head deadline of 3 s) so that a
flood of a hundred connections fills the server within the test.

Usage: WebReportsConnectionFloodTest.py --build BUILD_DIR --source SOURCE_DIR"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment  # noqa: E402
from vnttest.floods import FloodFigures, hold_under_floods, many_sources, timed_request  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402

ARGUMENTS = None
CLIENT_KEY = "HKLM\\Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client"
PLACES = 64
FLOOD = 96
SETTINGS = {
    "MaxConnections": str(PLACES),
    "RequestHeadTimeOut": "3",
    "MinReceiveRate": "128",
}


class WebReportsConnectionFloodTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        try:
            for name, value in SETTINGS.items():
                cls.deployment.registry(CLIENT_KEY + "\\_WebReports_HTTPServer_" + name, "value", value)
            cls.deployment.start()
        except BaseException:
            cls.deployment.stop()
            raise
        cls.port = cls.deployment.port

    @classmethod
    def tearDownClass(cls):
        cls.deployment.stop()

    def login_page(self):
        """An ordinary browser's request for the login page; (answered, seconds)."""
        status, _, seconds = timed_request(self.port, b"GET /webreports HTTP/1.1\r\nHost: x\r\n\r\n", "127.0.0.2")
        return status == 200, seconds

    def alive(self):
        self.assertTrue(self.deployment.alive(), "the web-reports server ended")

    def test_the_login_page_is_served_under_every_flood(self):
        self.assertEqual(self.login_page()[0], True)
        figures = FloodFigures()
        try:
            hold_under_floods(self, self.port, self.login_page, FLOOD,
                              [("one address", ["127.0.0.3"]), ("many addresses", many_sources(FLOOD))],
                              post_target="/webreports", figures=figures, alive=self.alive)
        finally:
            print(figures.table("VNTWebReportsServer, %d places, %d flood connections:" % (PLACES, FLOOD)))


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
