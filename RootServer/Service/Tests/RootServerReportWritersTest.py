#!/usr/bin/env python3
"""VNTRootServer's report writers and body spool under posts that send their
bodies slowly, over real sockets, while an ordinary agent posts a report
every second and registers: each of its requests is answered within
seconds.

The writers (64 on a disk) and the body spool are shared between the
posting addresses as the connection places are: one address that fills the
spool with bodies it never ends gives their room to other addresses' bodies
(so those wait in the spool instead of streaming into a writer) and has its
next ones refused at once; addresses whose posts stream into the writers
(the spool off, so that every long body streams) are held to their shares
of them, and the agent's post takes the writer of the slowest. Before,
three addresses held every writer and the agent's posts waited for as long
as the flood ran; with nine, every plug-in slot, and registrations waited
too.

Honest bursts (ordinary reports whose bodies are all there, from a few
addresses and from forty, more at once than there are writers) are taken
whole, their posts waiting their turns by address: the share refuses only
posts whose bodies stream into a writer. Before, a post of an address that
held a writer already while another held one too was refused once every
writer was busy, so that most of a burst from two addresses was told to
come back in a minute.

The buffer directory lies on a disk when the machine has /var/tmp there
(in memory the writers are fewer and a small post is stored on its event
loop, so the agent's post would not wait for a writer anyway). The spool is
set small (2 MiB) and the posts are 300 KB at 700 bytes a second, above
the minimum rate, so that the flood holds what it takes for the test's
length.

Usage: RootServerReportWritersTest.py --build BUILD_DIR --source SOURCE_DIR"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Shared", "TestSupport",
                                "python"))
from vnttest.floods import SLOW_POST, ConnectionFlood, ensure_descriptors, many_sources, timed_request  # noqa: E402
from vnttest.processes import start_service, stop_process  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from vnttest.waiting import wait_until  # noqa: E402

ARGUMENTS = None
CLIENT_KEY = "HKLM\\Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client"
POST_RESULTS = "/cgi-bin/vivazododuvo/PostResults.exe"
REGISTER = "/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1"
AGENT = "127.0.0.2"
REPORT = b"r" * 20000
FLOOD_LENGTH = 300000
RATE = 700
# Past what a streamed body is launched after (64 KiB).
STREAM_LEAD = 70000
ANSWER_SECONDS = 5
AGENT_ROUNDS = 8
# An ordinary report's size, and the posts of a burst.
BURST_REPORT = 1700
BURST_POSTS = 2000
# The longest a burst's post may wait for its answer: its turn among the
# posts of its moment, not the burst's length.
BURST_WAIT_SECONDS = 10


class RootServer:
    """The program in the console with an installation root of its own,
    on a disk where the machine has one for temporary files."""

    def __init__(self, build, settings):
        folder = "/var/tmp" if os.path.isdir("/var/tmp") else None
        self.root = tempfile.mkdtemp(prefix="rootserver-writers-", dir=folder)
        self.environment = dict(os.environ, VNT_INSTALL_ROOT=self.root, NOTIFY_SOCKET="")
        self.log = os.path.join(self.root, "rootserver.log")
        os.makedirs(os.path.join(self.root, "wwwrootvnt"))
        os.makedirs(os.path.join(self.root, "spool"))
        settings = dict(settings, HostName="127.0.0.1", PortNumber="0", LogFilePath=self.log,
                        ServerRootPath=os.path.join(self.root, "wwwrootvnt"),
                        BodySpoolPath=os.path.join(self.root, "spool"))
        for name, value in settings.items():
            subprocess.run([os.path.join(build, "Tools", "SettingsTool", "vntreg"), "set",
                            "%s\\_VNTRelay_HTTPServer_%s" % (CLIENT_KEY, name), "value", "REG_SZ", value],
                           env=self.environment, check=True, capture_output=True)
        self.process, port = start_service([os.path.join(build, "RootServer", "Service", "VNTRootServer"), "-d"],
                                           self.environment, log=self.log, pattern=r"Listening on port (\d+)")
        self.port = int(port)

    def logged(self, text):
        with open(self.log, errors="replace") as log:
            return text in log.read()

    def stop(self):
        stop_process(self.process)
        shutil.rmtree(self.root, ignore_errors=True)


class RootServerReportWritersTest(unittest.TestCase):
    def start(self, settings):
        self.server = RootServer(ARGUMENTS.build, settings)
        self.addCleanup(self.server.stop)
        self.floods = []

    def flood(self, sources, count, lead):
        flood = ConnectionFlood(self.server.port, count, sources, SLOW_POST, rate=RATE, target=POST_RESULTS,
                                length=FLOOD_LENGTH, lead=lead).start()
        self.floods.append(flood)
        self.addCleanup(flood.stop)
        self.assertTrue(wait_until(flood.all_connected_once, 60), flood.counts())
        return flood

    def agent_rounds(self, register=False, times=AGENT_ROUNDS):
        """The agent's post every second (and its registration): the
        seconds each took, None for one not answered as it should be."""
        answers = []
        for _ in range(times):
            began = time.monotonic()
            status, headers, seconds = timed_request(
                self.server.port, b"POST %s HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n%s" %
                (POST_RESULTS.encode(), len(REPORT), REPORT), AGENT, 3 * ANSWER_SECONDS)
            answers.append(("post", seconds if status == 200 and headers.get("x-vantrel-zazadivi-status") == "1"
                            else None))
            if register:
                status, headers, seconds = timed_request(
                    self.server.port, b"GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % REGISTER.encode(), AGENT,
                    3 * ANSWER_SECONDS)
                answers.append(("registration", seconds if status == 200 else None))
            time.sleep(max(0.0, 1.0 - (time.monotonic() - began)))
        print("\n%s: the agent's answers, seconds: %s; the floods: %s" %
              (self.id().split(".")[-1], ", ".join("%s %s" % (what, "-" if seconds is None else "%.2f" % seconds)
                                                   for what, seconds in answers),
               "; ".join(str(flood.counts()) for flood in self.floods)), flush=True)
        return answers

    def burst(self, sources, at_once, posts=BURST_POSTS, size=BURST_REPORT):
        """posts reports of size bytes posted at once by at_once clients
        from as many addresses as sources: the burst's figures, each
        refusal counted (not sent again)."""
        ensure_descriptors(at_once + 256)
        run = subprocess.run([os.path.join(ARGUMENTS.build, "RootServer", "Results", "bench", "vntpostload"), "burst",
                              "--port", str(self.server.port), "--sources", str(sources), str(posts),
                              str(at_once), str(size)], capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stderr)
        figures = dict(word.split("=", 1) for word in run.stdout.split())
        print("\n%s: %d addresses, %d at once: %s" % (self.id().split(".")[-1], sources, at_once, run.stdout.strip()),
              flush=True)
        return figures

    def assert_burst_taken(self, figures):
        self.assertEqual((figures["refused"], figures["failed"], figures["posts"]), ("0", "0", str(BURST_POSTS)))
        self.assertLessEqual(float(figures["longest_ms"]), BURST_WAIT_SECONDS * 1000)

    def assert_answered(self, answers):
        late = [(what, seconds) for what, seconds in answers if seconds is None or seconds > ANSWER_SECONDS]
        self.assertEqual(late, [], "requests of the agent not answered within %d s" % ANSWER_SECONDS)

    def test_an_agent_is_answered_beside_a_filled_spool_and_streamed_posts(self):
        self.start({"BodySpoolLimit": str(2 << 20)})
        # One address fills the spool with bodies it never ends; two more
        # open 64 posts at 700 bytes a second, past the part after which a
        # streamed body takes a writer.
        self.flood(["127.0.5.1"], 8, FLOOD_LENGTH - 10000)
        self.assertTrue(wait_until(lambda: self.server.logged(
            "refused 127.0.5.1: room in the body spool; the body streams to its plug-in"), 60))
        self.flood(["127.0.5.2", "127.0.5.3"], 64, STREAM_LEAD)
        self.assert_answered(self.agent_rounds())
        # The spool's room went from the address that filled it to the
        # others (the log names the first address of each reason), whose
        # bodies past their shares stream into the writers, held to their
        # shares there.
        self.assertTrue(self.server.logged(": a spooled body closed to make room in the body spool"))

    def test_an_agent_is_answered_beside_posts_streaming_from_nine_addresses(self):
        # The spool off: every long body streams into a writer, and nine
        # addresses open their share of the plug-in slots each (32), more
        # than the 256 slots there are.
        self.start({"BodySpoolLimit": "0"})
        self.flood(many_sources(9, 5), 9 * 32, STREAM_LEAD)
        self.assert_answered(self.agent_rounds(register=True))
        # A burst of ordinary reports from forty addresses beside them is
        # taken whole: its posts take the streamed posts' writers.
        self.assert_burst_taken(self.burst(40, 256))
        self.assert_answered(self.agent_rounds(times=3))

    def test_long_reports_past_the_spool_from_many_addresses_are_taken_whole(self):
        # Three reports of 256 KiB from each of forty addresses at once, 30
        # MiB against a spool of 16: every one taken, those that find no
        # room in the spool streamed into the writers (before, some were
        # cut or refused as beyond their addresses' shares).
        self.start({"BodySpoolLimit": str(16 << 20), "MaxPlugInThreadsPerAddress": "0"})
        for _ in range(5):
            figures = self.burst(40, 120, posts=120, size=256 << 10)
            self.assertEqual((figures["refused"], figures["failed"], figures["posts"]), ("0", "0", "120"))

    def test_honest_bursts_are_taken_whole(self):
        # More posts at once than there are writers, from two addresses
        # (each past the plug-in slots' share of one address, as agents
        # behind two addresses would be with that limit off), four and
        # forty.
        self.start({"MaxPlugInThreadsPerAddress": "0"})
        for sources, at_once in ((2, 128), (4, 256), (40, 1024)):
            with self.subTest(sources=sources, at_once=at_once):
                self.assert_burst_taken(self.burst(sources, at_once))


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
