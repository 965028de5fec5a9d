#!/usr/bin/env python3
"""Many long request bodies at once against VNTWebReportsServer, over real
sockets and a real reporting database (no browser needed): a normal user
posts 64 saves at once of her own custom report of 4 MB (a form of 6.8 MB,
within the largest form the server reads for a logged-in user) from eight
loopback addresses, while
another user asks for his pages one after the other and posts one save of
the same size himself.

- every save of hers is stored (answered with the way to the report list)
  or refused with the server's clear answer (503, "The server is busy with
  other large requests; try again in a moment."), and the reports stored
  are exactly those answered as stored;
- the other user's pages are answered all along, and his own save is
  stored: the bodies a user's requests hold at once are bounded, so
  another user finds room beside hers;
- the server's peak memory stays within the bound of the bodies read and
  served at once above what it keeps after them (the stored reports):
  before, the saves were read and parsed all at once, each holding about
  eight times its body.

The wait of a body for its turn is set to 10 s (LargeRequestWaitSeconds),
so that the test takes seconds rather than the minute of the default: under
the address sanitizer a save takes seconds, and most of the 64 are refused.

Usage: WebReportsLargeBodiesTest.py --build BUILD_DIR --source SOURCE_DIR"""

import http.client
import os
import re
import sys
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from vnttest.waiting import wait_for  # noqa: E402
from WebReportsServerTest import Client  # noqa: E402
from WebReportsCrossUserTest import PASSWORD, UserClient  # noqa: E402
from foreign_frame_bench import report_of  # noqa: E402

ARGUMENTS = None
REPORTS_KEY = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports"
MIB = 1024 * 1024
SAVES = 64
# Her saves come from several addresses of hers, so that the HTTP server's
# plug-in places of one address (32) do not bound them: only the server's
# own bound of a user's bodies does.
ADDRESSES = 8
WAIT_SECONDS = 10
BUSY = "The server is busy with other large requests; try again in a moment."
# What the requests may hold at once above what the server keeps after
# them (the stored reports' store holds each report stored): two of the
# largest forms, about eight times each (RequestBodyTurns.h), with room for
# the allocator's slack. Before, the requests held 480 to 500 MB at once
# here under the address sanitizer (about 600 MB kept after, 1,084 to 1,097
# MB at the peak); now 11 to 47.
HELD_AT_ONCE_BOUND_KIB = 192 * 1024


def post(port, cookie, body, rest=b"", source="127.0.0.1"):
    """A post of the body and its rest on a connection of its own from the
    loopback address (the large body shared by every post, without a copy):
    the status and the page."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=600, source_address=(source, 0))
    try:
        connection.putrequest("POST", "/webreports")
        connection.putheader("Content-Type", "application/x-www-form-urlencoded")
        connection.putheader("Cookie", cookie)
        connection.putheader("Content-Length", str(len(body) + len(rest)))
        connection.endheaders()
        connection.send(body)
        connection.send(rest)
        answer = connection.getresponse()
        return answer.status, answer.read().decode("latin-1")
    except (ConnectionError, http.client.HTTPException) as error:
        return None, str(error)
    finally:
        connection.close()


class LargeBodiesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        try:
            cls.deployment.add_enterprise_database("Main", 5)
            cls.deployment.install(debug_log=False)
            cls.deployment.registry(REPORTS_KEY, "LargeRequestWaitSeconds", str(WAIT_SECONDS))
            cls.deployment.launch()
            Client(cls.deployment.url).create_first_administrator(cls.deployment.setup_code(), "admin", PASSWORD)
            admin = UserClient(cls.deployment.url)
            for name in ("mallory", "bob"):
                admin.post_change({"page": "AdministerUsers", "newUserFormSubmit": "1", "NewUserUsername": name,
                                   "NewUserPassword": PASSWORD, "NewUserPassword2": PASSWORD,
                                   "UserClass": "normal"})
            cls.mallory = UserClient(cls.deployment.url, "mallory")
            cls.bob = UserClient(cls.deployment.url, "bob")
        except BaseException:
            cls.deployment.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.deployment.stop()

    def save_form(self, client):
        """The custom report's save form of the user, without its name (which
        each post adds at its end)."""
        return urllib.parse.urlencode({"page": "CreateNewReport2", "ReportType": "av", "SaveReportSubmit": "1",
                                       "ReportData": report_of(4 * MIB, client.name), "SaveReportPublic": "0",
                                       "FormToken": client.token}).encode("latin-1")

    def stored(self, pattern):
        return set(self.deployment.sql("select ReportName from WEBREPORTS where ReportName like '%s'"
                                       % pattern).split("\n")) - {""}

    def test_saves_at_once_take_turns_and_leave_room_for_others(self):
        hers = self.save_form(self.mallory)
        his = self.save_form(self.bob)
        self.assertGreater(len(hers), 6 * MIB)
        self.assertLess(len(hers), 8 * MIB)
        # One save first: the server's own first allocations settle.
        status, page = post(self.deployment.port, self.mallory.cookie_header(), hers, b"&SaveReportName=First")
        self.assertEqual(status, 302, page[-2000:])
        before = self.deployment.memory("VmRSS")
        self.deployment.reset_memory_peak()

        answers = [None] * SAVES
        start = threading.Barrier(SAVES + 2)
        saving = threading.Event()
        saving.set()
        pages = []
        own = []

        def save(index):
            start.wait()
            answers[index] = post(self.deployment.port, self.mallory.cookie_header(), hers,
                                  b"&SaveReportName=Hers+%d" % index, "127.0.0.%d" % (1 + index % ADDRESSES))

        def browse():
            start.wait()
            while saving.is_set():
                status, _, page = self.bob.get("page=CreateNewReport")
                pages.append(status == 200 and "createForm" in page and page.rstrip().endswith("</html>"))

        def save_his():
            start.wait()
            # Once hers have begun: his own save finds room beside them.
            wait_for(lambda: self.stored("Hers %"), "the first of her saves to be stored")
            began = time.monotonic()
            own.append(post(self.deployment.port, self.bob.cookie_header(), his, b"&SaveReportName=His") +
                       (time.monotonic() - began,))

        threads = [threading.Thread(target=save, args=(index,)) for index in range(SAVES)]
        others = [threading.Thread(target=browse), threading.Thread(target=save_his)]
        for thread in threads + others:
            thread.start()
        for thread in threads:
            thread.join()
        others[1].join()
        saving.clear()
        others[0].join()
        peak = self.deployment.memory("VmHWM") - before
        after = self.deployment.memory("VmRSS") - before

        stored = {int(name.split()[1]) for name in self.stored("Hers %")}
        refused = set()
        for index, (status, page) in enumerate(answers):
            if status == 302:
                continue
            self.assertEqual(status, 503, page[-2000:])
            self.assertIn(BUSY, re.sub(r"\s+", " ", page))
            refused.add(index)
        print("%d saves at once: %d stored, %d refused; his save %s in %.1f s; %d pages of the other user; "
              "peak growth %d KiB, %d KiB after" % (SAVES, len(stored), len(refused), own[0][0], own[0][2], len(pages),
                                                    peak, after),
              file=sys.stderr)
        self.assertEqual(stored, set(range(SAVES)) - refused)
        self.assertTrue(stored, "none of the saves was stored")
        self.assertEqual(own[0][0], 302, own[0][1][-2000:])
        self.assertEqual(self.stored("His"), {"His"})
        self.assertTrue(pages)
        self.assertTrue(all(pages), "%d of %d pages answered whole" % (sum(pages), len(pages)))
        self.assertLess(peak - after, HELD_AT_ONCE_BOUND_KIB)
        self.assertTrue(self.deployment.alive())


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
