#!/usr/bin/env python3
"""VNTRootServer under connection floods, over real sockets: more
connections than the server has places, silent, sending a request head a
byte a second that never ends, or posting a body at 256 bytes a second
(above the minimum rate the settings ask, so that the rate limit alone does
not see them off), each from one address and from many loopback addresses,
every connection the server closes opened again at once. Under each an
ordinary agent at an address of its own posts a report, and each of its
posts is taken. Many agents behind one address (more connections at once
than its share of the places) all have their reports taken too.

The places are shared fairly between addresses at the limit: under readers
of a finished download that never read it (from one address) or read a KiB
every 100 s (from five), bursts of partial heads from five addresses each
within its share, and bodies at 256 bytes a second, an ordinary agent
registers, posts a 40 KB report at 4 KB/s and downloads a file, and each of
those requests is answered whole, none cut to make room.

The limits are set low (64 connections, a head deadline of 3 s) so that a
flood of a hundred connections fills the server within the test.

Usage: RootServerConnectionFloodTest.py --build BUILD_DIR --source SOURCE_DIR"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Shared", "TestSupport",
                                "python"))
from vnttest.floods import (FloodFigures, fair_share_shapes, hold_under_floods, many_sources,  # noqa: E402
                            paced_exchange, serve_under_shapes, timed_request)
from vnttest.processes import start_service, stop_process  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402

ARGUMENTS = None
CLIENT_KEY = "HKLM\\Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client"
POST_RESULTS = "/cgi-bin/vivazododuvo/PostResults.exe"
PLACES = 64
FLOOD = 96
SETTINGS = {
    "HostName": "127.0.0.1",
    "PortNumber": "0",
    "MaxConnections": str(PLACES),
    "RequestHeadTimeOut": "3",
    "MinReceiveRate": "128",
}
REPORT = b"an ordinary report"
REGISTER = "/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1"
# Finished downloads anyone may fetch: the one the flood reads slowly and
# the agent's own.
FLOOD_DOWNLOAD = "/vnmirror/downloads/77/0"
AGENT_DOWNLOAD = "/vnmirror/downloads/77/1"


class RootServer:
    """The program in the console with an installation root of its own."""

    def __init__(self, build, settings=None):
        self.build = build
        self.root = tempfile.mkdtemp(prefix="rootserver-flood-")
        self.environment = dict(os.environ, VNT_INSTALL_ROOT=self.root, NOTIFY_SOCKET="")
        self.log = os.path.join(self.root, "rootserver.log")
        os.makedirs(os.path.join(self.root, "wwwrootvnt"))
        settings = dict(SETTINGS if settings is None else settings, LogFilePath=self.log,
                        ServerRootPath=os.path.join(self.root, "wwwrootvnt"))
        for name, value in settings.items():
            subprocess.run([os.path.join(build, "Tools", "SettingsTool", "vntreg"), "set",
                            "%s\\_VNTRelay_HTTPServer_%s" % (CLIENT_KEY, name), "value", "REG_SZ", value],
                           env=self.environment, check=True, capture_output=True)
        self.process, port = start_service([os.path.join(build, "RootServer", "Service", "VNTRootServer"), "-d"],
                                           self.environment, log=self.log, pattern=r"Listening on port (\d+)")
        self.port = int(port)

    def post_report(self, source, timeout=20):
        """An agent's post of a small report; (taken, seconds)."""
        status, headers, seconds = timed_request(
            self.port, b"POST %s HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n%s" %
            (POST_RESULTS.encode(), len(REPORT), REPORT), source, timeout)
        return status == 200 and headers.get("x-vantrel-zazadivi-status") == "1", seconds

    def add_downloads(self):
        folder = os.path.join(self.root, "wwwrootvnt", "vnmirror", "downloads", "77")
        os.makedirs(folder, exist_ok=True)
        for name, size in (("0", 16 << 20), ("1", 1 << 20)):
            with open(os.path.join(folder, name), "wb") as download:
                download.write(b"d" * size)

    def ordinary_agent(self, source="127.0.0.2"):
        """An agent's registration, its 40 KB report posted at 4 KB/s and
        its download: (what, problem, seconds) for each, problem "" when
        it was answered whole."""
        results = []
        status, headers, seconds, problem = paced_exchange(
            self.port, b"GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % REGISTER.encode(), source, 30)
        if not problem and (status != 200 or not headers.get("body-length")):
            problem = "status %s" % status
        results.append(("registration", problem, seconds))
        body = b"r" * 40000
        status, headers, seconds, problem = paced_exchange(
            self.port, b"POST %s HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" %
            (POST_RESULTS.encode(), len(body)), source, 60, body, rate=4000)
        if not problem and (status != 200 or headers.get("x-vantrel-zazadivi-status") != "1"):
            problem = "status %s" % status
        results.append(("40 KB report at 4 KB/s", problem, seconds))
        status, headers, seconds, problem = paced_exchange(
            self.port, b"GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % AGENT_DOWNLOAD.encode(), source, 30)
        if not problem and (status != 200 or headers.get("body-length") != str(1 << 20)):
            problem = "status %s, %s bytes" % (status, headers.get("body-length"))
        results.append(("1 MiB download", problem, seconds))
        return results

    def stop(self):
        stop_process(self.process)
        shutil.rmtree(self.root, ignore_errors=True)


class RootServerConnectionFloodTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = RootServer(ARGUMENTS.build)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def alive(self):
        self.assertIsNone(self.server.process.poll(), "the root server ended")

    def test_an_ordinary_agent_posts_under_every_flood(self):
        figures = FloodFigures()
        try:
            hold_under_floods(self, self.server.port, lambda: self.server.post_report("127.0.0.2"), FLOOD,
                              [("one address", ["127.0.0.3"]), ("many addresses", many_sources(FLOOD))],
                              post_target=POST_RESULTS, figures=figures, alive=self.alive)
        finally:
            print(figures.table("VNTRootServer, %d places, %d flood connections:" % (PLACES, FLOOD)))

    def test_an_ordinary_agent_is_answered_whole_while_addresses_contend(self):
        self.server.add_downloads()
        figures = ["VNTRootServer, %d places, %d flood connections, an agent at 127.0.0.2:" % (PLACES, FLOOD)]
        try:
            serve_under_shapes(self, self.server.port, FLOOD, fair_share_shapes(FLOOD_DOWNLOAD, POST_RESULTS),
                               self.server.ordinary_agent, figures, alive=self.alive)
        finally:
            print("\n".join(figures))

    def test_agents_behind_one_address_all_post(self):
        # Forty agents behind one address post at once, more than the
        # address's share of the places: every report is taken.
        results = [None] * 40

        def agent(index):
            results[index] = self.server.post_report("127.0.0.9", timeout=60)[0]

        threads = [threading.Thread(target=agent, args=(index,)) for index in range(len(results))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(timeout=120)
        self.assertEqual(results, [True] * len(results))


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
