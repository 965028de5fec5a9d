#!/usr/bin/env python3
"""VNTWebReportsServer under connection floods, over real sockets and a real
reporting database: more connections than the server has places, silent,
sending a request head a byte a second that never ends, or posting a form
at 256 bytes a second (above the minimum rate the settings ask, so that the
rate limit alone does not see them off), each from one address and from
many loopback addresses, every connection the server closes opened again
at once. Under each an ordinary browser at an address of its own asks for
the login page, and each time it gets it.

The places are shared fairly between addresses at the limit: under readers
of a large file that never read it (from one address) or read a KiB every
100 s (from five), bursts of partial heads from five addresses each within
its share, and bodies at 256 bytes a second, the browser's login page and
its upload of 300 KB at 100 KB/s are answered whole each time, and one
upload of 3 MB at 100 KB/s that goes on through all of them as well.

The limits are set low (64 connections, a head deadline of 3 s) so that a
flood of a hundred connections fills the server within the test.

Usage: WebReportsConnectionFloodTest.py --build BUILD_DIR --source SOURCE_DIR"""

import os
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment  # noqa: E402
from vnttest.floods import (FloodFigures, fair_share_shapes, hold_under_floods, many_sources,  # noqa: E402
                            paced_exchange, serve_under_shapes, timed_request)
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

    def upload(self, size, source="127.0.0.2"):
        """A browser's upload of size bytes at 100 KB/s: (problem, seconds),
        problem "" when the page came back whole."""
        status, headers, seconds, problem = paced_exchange(
            self.port, b"POST /webreports HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            b"Content-Length: %d\r\n\r\n" % size, source, 120, b"u" * size, rate=100000)
        if not problem and (status != 200 or not headers.get("body-length")):
            problem = "status %s" % status
        return problem, seconds

    def ordinary_browser(self):
        status, headers, seconds, problem = paced_exchange(self.port, b"GET /webreports HTTP/1.1\r\nHost: x\r\n\r\n",
                                                           "127.0.0.2", 30)
        if not problem and status != 200:
            problem = "status %s" % status
        return [("login page", problem, seconds), ("300 KB upload at 100 KB/s",) + self.upload(300000)]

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


    def test_a_browser_is_answered_whole_while_addresses_contend(self):
        with open(os.path.join(self.deployment.root, "www", "big.bin"), "wb") as big:
            big.write(b"d" * (16 << 20))
        figures = ["VNTWebReportsServer, %d places, %d flood connections, a browser at 127.0.0.2:" % (PLACES, FLOOD)]
        long_upload = {}
        uploading = threading.Thread(target=lambda: long_upload.update(result=self.upload(3000000)))
        uploading.start()
        try:
            serve_under_shapes(self, self.port, FLOOD, fair_share_shapes("/big.bin", "/webreports"),
                               self.ordinary_browser, figures, alive=self.alive)
        finally:
            uploading.join(timeout=150)
            problem, seconds = long_upload.get("result", ("no answer", 0))
            figures.append("  3 MB upload at 100 KB/s through every flood: %s after %.2f s" %
                           (problem or "answered whole", seconds))
            print("\n".join(figures))
        self.assertEqual(problem, "", "the 3 MB upload was not answered whole")


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
