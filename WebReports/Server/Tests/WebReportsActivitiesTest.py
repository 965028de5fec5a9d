#!/usr/bin/env python3
"""End-to-end tests of scheduled activities in VNTWebReportsServer: the
program on a free port over a reporting database and a small enterprise
database of its own, a real headless browser (Debian chromium through
python3-selenium), the real PDF maker (VNTMakePDF driving chromium) and the
real scheduling thread:

- in the browser a user creates an activity that archives the overview once,
  starting now; the scheduler runs it and the archived report is opened from
  the single-activity page; the user edits it to CSV (it runs again; the CSV
  archive downloads under the activity's name and its run), and deletes it,
  which removes its archive folder;
- an activity archives its report as PDF through VNTMakePDF, which fetches
  the page from the server with a one-time token; the PDF's text (with its
  header and footer) is read back with pdftotext, and a page is rendered to
  PNG with pdftoppm and kept under the build folder's Testing/Artefacts;
- an activity mails its report as a PDF attachment (the real e-mail program,
  VNTSendMail, delivering to an SMTP server on loopback, Debian's
  python3-aiosmtpd): the message arrives with its subject and the PDF, whose
  text pdftotext reads back;
- a custom program of the program folder receives exactly its arguments
  (quotes, spaces, semicolons, a line break, shell syntax), and nothing runs
  through a shell;
- archived-report addresses that leave the archive root, and the PDF maker's
  page without its token, are refused;
- a normal user's public custom report names the root server's loopback-only
  gather control and an outside host (a listener of the test's own on
  127.0.0.1 and 127.0.0.2) in every way a page can (pictures, style sheets,
  scripts, frames, fetch, a beacon, WebSockets, a worker, WebRTC, a form,
  a navigation): made into a PDF by her activity and mailed as a PDF by a
  read-only user from the E-mail page, the listener hears nothing, the
  PDFs hold the report's text, and the maker's browser runs as the account
  nobody under its own sandbox (no --no-sandbox; its renderers under
  seccomp), its private folder gone afterwards;
- the same report mailed as HTML, by her activity and from the E-mail page:
  the report arrives as the attachment report.html, and the mail's own HTML
  holds none of its markup.

Usage: WebReportsActivitiesTest.py --build BUILD_DIR --source SOURCE_DIR
Exit status 77 (skipped) when no headless browser is installed."""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_support import BrowserTestCase, browser_available, make_driver  # noqa: E402
from leak_listener import Listener  # noqa: E402
from webreports_deployment import Deployment, unused_port  # noqa: E402
from vnttest.mail import MailSink  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from WebReportsServerTest import Client  # noqa: E402
from WebReportsCrossUserTest import UserClient, activity_form  # noqa: E402

ARGUMENTS = None
PASSWORD = "correct-horse-7"
REPORTS = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports"



def beacon_report(listener):
    """A custom report that names the listener in every way a page can,
    the gather control's update address first."""
    gather = "127.0.0.1:%d" % listener.ports["127.0.0.1"]
    outside = "127.0.0.2:%d" % listener.ports["127.0.0.2"]
    return """<p>Beacon report body</p>
<img src="http://%(g)s/cgi-bin/vivazododuvo/VNTGatherMirrorNew.exe/-update">
<img src="http://%(o)s/picture.gif">
<link rel="stylesheet" href="http://%(o)s/style.css">
<style>@import url(http://%(o)s/imported.css); p { background: url(http://%(g)s/background.png); }
@font-face { font-family: beacon; src: url(http://%(o)s/font.woff); } p { font-family: beacon; }</style>
<script src="http://%(o)s/script.js"></script>
<iframe src="http://%(g)s/frame"></iframe>
<iframe name="wrTarget"></iframe>
<form id="wrForm" method="post" action="http://%(g)s/form" target="wrTarget"><input name="a" value="b"></form>
<video src="http://%(o)s/video.webm"></video>
<script>
try { fetch("http://%(g)s/fetch", {mode: "no-cors"}); } catch (e) {}
try { var request = new XMLHttpRequest(); request.open("GET", "http://%(o)s/xhr"); request.send(); } catch (e) {}
try { navigator.sendBeacon("http://%(o)s/beacon", "x"); } catch (e) {}
try { new EventSource("http://%(o)s/events"); } catch (e) {}
try { new WebSocket("ws://%(g)s/websocket"); } catch (e) {}
try { new Worker(URL.createObjectURL(new Blob(["new WebSocket('ws://%(o)s/worker-websocket');" +
                                               "fetch('http://%(g)s/worker-fetch')"]))); } catch (e) {}
try {
  var peer = new RTCPeerConnection({iceServers: [{urls: "stun:127.0.0.1:%(u)d"},
                                                 {urls: "turn:%(o)s?transport=tcp", username: "a", credential: "b"}]});
  peer.createDataChannel("d");
  peer.createOffer().then(function (offer) { return peer.setLocalDescription(offer); });
} catch (e) {}
try { document.getElementById("wrForm").submit(); } catch (e) {}
setTimeout(function () { location.href = "http://%(g)s/navigation"; }, 0);
</script>""" % {"g": gather, "o": outside, "u": listener.udp_port}


class BrowserWatch:
    """Samples, until stopped, the processes that descend from the server:
    for each headless browser the PDF maker starts (and each of its helper
    processes), its account, arguments and the strictest seccomp mode seen."""

    def __init__(self, server_pid):
        self.server_pid = server_pid
        self.seen = {}
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.sample, daemon=True)
        self.thread.start()

    @staticmethod
    def status(pid):
        with open("/proc/%d/status" % pid) as status:
            return dict(line.rstrip("\n").split(":\t", 1) for line in status if ":\t" in line)

    def descends(self, pid):
        for _ in range(20):
            if pid == self.server_pid:
                return True
            if pid <= 1:
                return False
            pid = int(self.status(pid)["PPid"])
        return False

    def sample(self):
        while not self.stopped.is_set():
            for name in os.listdir("/proc"):
                if not name.isdigit():
                    continue
                pid = int(name)
                try:
                    if pid in self.seen:
                        # A helper turns its seccomp filter on as it starts.
                        seen = self.seen[pid]
                        seen["seccomp"] = max(seen["seccomp"], int(self.status(pid)["Seccomp"]))
                        continue
                    # Chromium's helpers write their arguments over their
                    # command line as one text.
                    with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
                        arguments = b" ".join(cmdline.read().split(b"\0")).decode(errors="replace").split()
                    if not any("chromium" in argument for argument in arguments[:1]) or not self.descends(pid):
                        continue
                    status = self.status(pid)
                    self.seen[pid] = {"uid": int(status["Uid"].split()[1]), "seccomp": int(status["Seccomp"]),
                                      "arguments": arguments}
                except (OSError, KeyError, ValueError):
                    pass
            self.stopped.wait(0.02)

    def stop(self):
        self.stopped.set()
        self.thread.join()
        return list(self.seen.values())


class ActivitiesTest(BrowserTestCase):
    @classmethod
    def setUpClass(cls):
        from aiosmtpd.controller import Controller
        cls.sink = MailSink()
        cls.smtp = Controller(cls.sink, hostname="127.0.0.1", port=unused_port())
        cls.smtp.start()
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        root = cls.deployment.root
        cls.archive = os.path.join(root, "archive")
        cls.programs = os.path.join(root, "programs")
        os.makedirs(cls.archive)
        os.makedirs(cls.programs)
        cls.recorded = os.path.join(root, "recorded-arguments")
        recorder = os.path.join(cls.programs, "record-arguments")
        with open(recorder, "w") as script:
            script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%%s\\0' \"$a\"; done > '%s'\n" % cls.recorded)
        os.chmod(recorder, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH)
        try:
            cls.deployment.add_enterprise_database("Main", 5)
            for name, value in (("ArchivePath", cls.archive), ("ExePath", cls.programs), ("PDFEnable", "1"),
                                ("PDFExe", os.path.abspath(
                                    cls.deployment.tool("WebReports", "PDFMaker", "Program", "VNTMakePDF"))),
                                ("ProcessTimeLimit", "120"),
                                ("EmailExe", os.path.abspath(
                                    cls.deployment.tool("WebReports", "EmailProgram", "VNTSendMail"))),
                                ("EmailServer", "127.0.0.1:%d" % cls.smtp.port), ("EmailDomain", "example.org")):
                cls.deployment.registry(REPORTS, name, value)
            # The PDF maker fetches from the port the server listens on,
            # which the system picks.
            cls.deployment.start()
            cls.client = Client(cls.deployment.url)
            cls.client.create_first_administrator(cls.deployment.setup_code(), "admin", PASSWORD)
            # A normal user who writes custom reports, and a read-only user.
            admin = UserClient(cls.deployment.url)
            for name in ("mallory", "reader"):
                admin.post_change({"page": "AdministerUsers", "newUserFormSubmit": "1", "NewUserUsername": name,
                                   "NewUserPassword": PASSWORD, "NewUserPassword2": PASSWORD,
                                   "UserClass": "normal", "ReadOnlyUser": "1" if name == "reader" else "0"})
            cls.mallory = UserClient(cls.deployment.url, "mallory")
            cls.reader = UserClient(cls.deployment.url, "reader")
            cls.listener = Listener()
        except BaseException:
            cls.deployment.stop()
            cls.smtp.stop()
            raise
        cls.driver = make_driver()
        cls.logged_in = False

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.quit()
        finally:
            cls.listener.stop()
            cls.deployment.stop()
            cls.smtp.stop()

    def setUp(self):
        # The browser logs in once, for all the tests of the class.
        if not self.logged_in:
            self.log_in()
            type(self).logged_in = True

    def log_in(self):
        from selenium.webdriver.common.by import By
        self.open_url(self.deployment.url + "webreports")
        self.element(By.NAME, "Username").send_keys("admin")
        self.element(By.NAME, "Password").send_keys(PASSWORD)
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit]"),
                            lambda: "wr_logout" in self.page(), what="the login")

    def open(self, query):
        self.open_url(self.deployment.url + "webreports?" + query)

    def failure_details(self):
        return "debug log tail:\n" + self.debug_log_tail()

    def debug_log_tail(self):
        try:
            with open(self.deployment.debug_log, errors="replace") as log:
                return "".join(log.readlines()[-40:])
        except OSError:
            return "(no debug log)"

    def runs(self, folder):
        path = os.path.join(self.archive, folder)
        return sorted(os.listdir(path)) if os.path.isdir(path) else []

    def script_errors(self):
        """The browser's script errors of the activity pages (a missing
        picture, or the page frame's own load and resize handlers, are the
        frame's)."""
        return [entry for entry in self.driver.get_log("browser")
                if entry.get("level") == "SEVERE" and entry.get("source") != "network"
                and "OnBodyLoad" not in entry.get("message", "") and "OnBodyResize" not in entry.get("message", "")]

    def fill_editor(self, folder, archive_format="HTML", custom=None, mail=None):
        """Fills the create form: the overview, once, starting now, archived
        into the folder in the format; with custom, also handed to that
        (program, argument text); with mail, also mailed with the report as
        its attachment (recipients, subject)."""
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
        Select(self.element(By.ID, "ScheduleTypeID")).select_by_value("Overview")
        self.driver.find_element(By.ID, "runOnceID").click()
        self.driver.find_element(By.ID, "Format" + archive_format).click()
        if archive_format == "PDF":
            header = self.driver.find_element(By.ID, "PDFHeaderID")
            header.clear()
            header.send_keys("Weekly patch summary")
            footer = self.driver.find_element(By.ID, "PDFFooterID")
            footer.clear()
            footer.send_keys("Confidential")
        self.driver.find_element(By.ID, "ScheduleArchiveID").click()
        name = self.driver.find_element(By.ID, "ArchiveFolderID")
        name.clear()
        name.send_keys(folder)
        if mail:
            self.driver.find_element(By.ID, "ScheduleEmailID").click()
            for name, value in (("EmailText", mail[0]), ("EmailSubject", mail[1])):
                field = self.driver.find_element(By.NAME, name)
                field.clear()
                field.send_keys(value)
            if not self.driver.find_element(By.ID, "includeReportTextID").is_selected():
                self.driver.find_element(By.ID, "includeReportTextID").click()
        if custom:
            self.driver.find_element(By.ID, "CustomizedAction1").click()
            Select(self.driver.find_element(By.ID, "CustomizedExe1")).select_by_value(custom[0])
            arguments = self.driver.find_element(By.ID, "CustomizedArgs1")
            arguments.clear()
            arguments.send_keys(custom[1])
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=button][value=Submit]"),
                            lambda: "Scheduled Activities" in self.driver.title, what="the list page")

    def activity_number(self, folder):
        return self.deployment.sql(
            "select a.ScheduledID from SCHEDULED_ACTIVITY a join SCHEDULED_ACTIVITY_OPTIONS o "
            "on o.ScheduledID = a.ScheduledID where o.OptionName = 'ArchiveFolder' and o.OptionValue = '%s'" % folder)

    def test_a_user_creates_runs_edits_and_deletes_an_activity(self):
        from selenium.webdriver.common.by import By
        self.open("page=CreateScheduledActivity")
        self.assertIn("Create Scheduled Activity", self.driver.title)
        self.fill_editor("BrowserRun")
        number = self.activity_number("BrowserRun")
        self.assertTrue(number, self.page()[:2000])
        # The once activity starting now runs at the scheduler's next cycle.
        self.wait_for(lambda: os.path.exists(os.path.join(self.archive, "BrowserRun", *(self.runs("BrowserRun")[:1] or
                                                                                          ["-"]), "archive.html")),
                      90, "the first run")
        self.open("page=SingleScheduledActivity&ScheduledID=%s" % number)
        self.assertIn("Schedule ID:", self.page())
        self.click_and_wait(self.element(By.LINK_TEXT, "archive.html"), lambda: "Report created:" in self.page(),
                            what="the archived report")

        # Edit it from the list: ticked, Edit, then CSV.
        self.open("page=ScheduledActivity")
        self.element(By.CSS_SELECTOR, "input[name=ScheduledID][value='%s']" % number).click()
        self.click_and_wait(self.element(By.CSS_SELECTOR, "form[name=editSubmitForm] input[type=submit]"),
                            lambda: "Edit Scheduled Activity %s" % number in self.driver.title, what="the editor")
        self.assertEqual(self.element(By.ID, "ArchiveFolderID").get_attribute("value"), "BrowserRun")
        self.element(By.ID, "FormatCSV").click()
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=button][value=Submit]"),
                            lambda: "Scheduled Activities" in self.driver.title, what="the list page")
        self.wait_for(lambda: any(os.path.exists(os.path.join(self.archive, "BrowserRun", run, "archive.csv"))
                                  for run in self.runs("BrowserRun")), 90, "the run after the edit")
        self.assertEqual(self.script_errors(), [])
        # The CSV archive downloads under its activity's name and its run.
        run = [run for run in self.runs("BrowserRun")
               if os.path.exists(os.path.join(self.archive, "BrowserRun", run, "archive.csv"))][0]
        client = Client(self.deployment.url)
        client.opener.addheaders = [("Cookie", "; ".join("%s=%s" % (cookie["name"], cookie["value"])
                                                         for cookie in self.driver.get_cookies()))]
        status, headers, _ = client.get(urllib.parse.urlencode(
            {"page": "ArchiveFile", "ArchiveSubDir": "BrowserRun\\" + run, "ArchiveFile": "archive.csv"}))
        self.assertEqual(status, 200)
        name = "Overview %s %s.csv" % (number, run)
        self.assertEqual(headers.get("Content-disposition"),
                         'attachment; filename="%s"; filename*=UTF-8\'\'%s' % (name, name.replace(" ", "%20")))

        # Delete it: the activity and its archive folder are gone.
        self.open("page=ScheduledActivity")
        self.element(By.CSS_SELECTOR, "input[name=ScheduledID][value='%s']" % number).click()
        self.click_and_wait(self.element(By.CSS_SELECTOR, "form[name=deleteSubmitForm] input[type=submit]"),
                            lambda: self.activity_number("BrowserRun") == "", what="the deletion")
        self.assertFalse(os.path.exists(os.path.join(self.archive, "BrowserRun")))

    def test_an_activity_archives_its_report_as_pdf(self):
        self.open("page=CreateScheduledActivity")
        self.fill_editor("PDFRun", "PDF")
        self.wait_for(lambda: any(os.path.exists(os.path.join(self.archive, "PDFRun", run, "archive.pdf"))
                                  for run in self.runs("PDFRun")), 120, "the PDF run")
        run = [run for run in self.runs("PDFRun")
               if os.path.exists(os.path.join(self.archive, "PDFRun", run, "archive.pdf"))][0]
        pdf = os.path.join(self.archive, "PDFRun", run, "archive.pdf")
        with open(pdf, "rb") as document:
            self.assertEqual(document.read(5), b"%PDF-")
        # Opened from the archive it shows in the browser and saves under the
        # activity's name and its run.
        client = Client(self.deployment.url)
        client.opener.addheaders = [("Cookie", "; ".join("%s=%s" % (cookie["name"], cookie["value"])
                                                         for cookie in self.driver.get_cookies()))]
        status, headers, body = client.get(urllib.parse.urlencode(
            {"page": "ArchiveFile", "ArchiveSubDir": "PDFRun\\" + run, "ArchiveFile": "archive.pdf"}))
        self.assertEqual(status, 200)
        self.assertEqual(headers.get("Content-type"), "application/pdf")
        self.assertTrue(body.startswith("%PDF-"))
        name = "Overview %s %s.pdf" % (self.activity_number("PDFRun"), run)
        self.assertEqual(headers.get("Content-disposition"),
                         'inline; filename="%s"; filename*=UTF-8\'\'%s' % (name, name.replace(" ", "%20")))
        text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True, check=True).stdout
        self.assertIn("Report created:", text)
        self.assertIn("Weekly patch summary", text)
        self.assertIn("Confidential", text)
        artefacts = os.path.join(ARGUMENTS.build, "Testing", "Artefacts", "scheduled-activities")
        os.makedirs(artefacts, exist_ok=True)
        subprocess.run(["pdftoppm", "-png", "-r", "60", "-f", "1", "-l", "1", pdf,
                        os.path.join(artefacts, "archived-report")], check=True)
        images = [name for name in os.listdir(artefacts) if name.startswith("archived-report") and name.endswith(".png")]
        self.assertTrue(images)
        self.assertGreater(os.path.getsize(os.path.join(artefacts, images[0])), 1000)
        # The conversion's work files and tokens are gone.
        work = os.path.join(self.archive, "__pdf")
        self.assertEqual(os.listdir(work) if os.path.isdir(work) else [], [])

    def test_an_activity_mails_its_report_as_a_pdf(self):
        self.sink.messages[:] = []
        self.open("page=CreateScheduledActivity")
        self.fill_editor("PDFMail", "PDF", mail=("ops@example.org", "Weekly PDF"))
        self.wait_for(lambda: self.sink.messages, 180, "the activity's mail")
        [mail] = self.sink.messages
        self.assertEqual(mail["to"], ["ops@example.org"])
        self.assertEqual(mail["message"]["Subject"], "Weekly PDF")
        [pdf] = list(mail["message"].iter_attachments())
        self.assertEqual(pdf.get_content_type(), "application/pdf")
        content = pdf.get_content()
        self.assertTrue(content.startswith(b"%PDF-"), content[:200])
        with tempfile.NamedTemporaryFile(suffix=".pdf") as file:
            file.write(content)
            file.flush()
            text = subprocess.run(["pdftotext", file.name, "-"], capture_output=True, text=True, check=True).stdout
        self.assertIn("Report created:", text)
        self.assertIn("Weekly patch summary", text)
        self.assertIn("Confidential", text)

    def test_a_custom_program_receives_exactly_its_arguments(self):
        self.open("page=CreateScheduledActivity")
        self.fill_editor("CustomRun", "HTML", ("record-arguments",
                                               "<reportfile> \"two words\" semi;colon 'it''s' $(touch pwned) `id` a|b"))
        self.wait_for(lambda: os.path.exists(self.recorded), 90, "the custom program")
        with open(self.recorded, "rb") as recorded:
            arguments = recorded.read().split(b"\0")[:-1]
        self.assertEqual([argument.decode() for argument in arguments[1:]],
                         ["two words", "semi;colon", "'it''s'", "$(touch", "pwned)", "`id`", "a|b"])
        self.assertTrue(arguments[0].startswith(b"/"))
        self.assertFalse(os.path.exists(os.path.join(self.deployment.root, "pwned")))

    def test_addresses_outside_the_archive_and_the_pdf_page_without_its_token_are_refused(self):
        secret = os.path.join(self.deployment.root, "secret.html")
        with open(secret, "w") as out:
            out.write("top secret")
        client = Client(self.deployment.url)
        client.login("admin", PASSWORD)
        for subfolder, name in (("..", "secret.html"), ("..\\..", "secret.html"), ("/", "etc/passwd"),
                                ("x", "..\\..\\secret.html")):
            status, _, page = client.get(urllib.parse.urlencode(
                {"page": "ArchiveFile", "ArchiveSubDir": subfolder, "ArchiveFile": name}))
            self.assertNotIn("top secret", page, subfolder)
            self.assertNotIn("root:", page, subfolder)
        # The PDF maker's page from this machine, without a login and without a token.
        status, _, page = Client(self.deployment.url).get(urllib.parse.urlencode(
            {"page": "ArchiveFile", "ToPDF": "1", "ArchiveSubDir": "__pdf", "ArchiveFile": "anything",
             "PDFToken": "0" * 64}))
        self.assertEqual(status, 403)
        self.assertNotIn("Report created", page)

    # ---- a user's custom report on the PDF and mail roads ----

    def beacon_report_number(self):
        """Mallory's public custom report that names the listener, typed in
        once (the Create Report page's blank custom report), so that its HTML
        is hers: raw in her own activity's page, framed for anyone else."""
        number = self.deployment.sql("select ID from WEBREPORTS where ReportName = 'Beacons'")
        if not number:
            _, _, page = self.mallory.post_change({"page": "CreateNewReport2", "ReportType": "av",
                                                   "SaveReportSubmit": "1", "SaveReportName": "Beacons",
                                                   "ReportData": beacon_report(self.listener),
                                                   "SaveReportPublic": "1"})
            number = self.deployment.sql("select ID from WEBREPORTS where ReportName = 'Beacons'")
            self.assertTrue(number, page[-2000:])
        return number

    def schedule_beacon_report(self, folder, archive_format, subject):
        """Mallory's activity that archives her report in the format and mails
        it with its output; the mail it sends."""
        self.sink.messages[:] = []
        _, _, page = self.mallory.post_change(activity_form(
            folder, ScheduleType="Stored Report", ScheduleParam=self.beacon_report_number(),
            ArchiveFormat=archive_format, ScheduleEmail="1", EmailText="ops@example.org", EmailSubject=subject,
            includeReportText="1"))
        self.assertTrue(self.activity_number(folder), page[-2000:])
        self.wait_for(lambda: self.sink.messages, 180, "the mail of " + folder)
        [mail] = self.sink.messages
        self.sink.messages[:] = []
        self.assertEqual(mail["message"]["Subject"], subject)
        return mail

    def mail_from_page(self, client, fields):
        self.sink.messages[:] = []
        _, _, page = client.post_change(dict({"page": "EmailReport", "emailSubmit": "1",
                                              "EmailText": "ops@example.org", "EmailSubject": "From the page"},
                                             **fields))
        self.assertTrue(self.sink.messages, page[-2000:])
        [mail] = self.sink.messages
        self.sink.messages[:] = []
        return mail

    def pdf_text(self, content):
        self.assertTrue(content.startswith(b"%PDF-"), content[:200])
        with tempfile.NamedTemporaryFile(suffix=".pdf") as file:
            file.write(content)
            file.flush()
            return subprocess.run(["pdftotext", file.name, "-"], capture_output=True, text=True, check=True).stdout

    def assert_browsers_confined(self, browsers):
        """The maker's browser ran as nobody under its sandbox, and its
        private folder is gone."""
        self.assertTrue(browsers, "no browser of the PDF maker was seen")
        for browser in browsers:
            self.assertEqual(browser["uid"], 65534, browser)
            self.assertNotIn("--no-sandbox", browser["arguments"], browser)
        renderers = [browser for browser in browsers if "--type=renderer" in browser["arguments"]]
        self.assertIn(2, [renderer["seccomp"] for renderer in renderers], renderers)
        folders = {argument.split("=", 1)[1] for browser in browsers for argument in browser["arguments"]
                   if argument.startswith("--user-data-dir=")}
        self.assertTrue(folders, browsers)
        for folder in folders:
            self.wait_for(lambda: not os.path.exists(folder), 30, "the browser's folder to go")

    def test_the_pdf_maker_loads_nothing_a_users_report_names(self):
        number = self.beacon_report_number()
        self.listener.take()
        # Her activity archives and mails her report as a PDF.
        watch = BrowserWatch(self.deployment.process.pid)
        try:
            mail = self.schedule_beacon_report("BeaconPDF", "PDF", "Beacons as PDF")
        finally:
            browsers = watch.stop()
        heard_by_activity = self.listener.take()
        [pdf] = list(mail["message"].iter_attachments())
        self.assertEqual(pdf.get_content_type(), "application/pdf")
        mailed_text = self.pdf_text(pdf.get_content())
        # The run mails its outputs before it moves its archive into place.
        self.wait_for(lambda: [os.path.exists(os.path.join(self.archive, "BeaconPDF", run, "archive.pdf"))
                               for run in self.runs("BeaconPDF")] == [True], 30, "the run's archived PDF")
        [run] = self.runs("BeaconPDF")
        with open(os.path.join(self.archive, "BeaconPDF", run, "archive.pdf"), "rb") as archived:
            archived_text = self.pdf_text(archived.read())
        # A read-only user mails her public report as a PDF from the E-mail page.
        watch = BrowserWatch(self.deployment.process.pid)
        try:
            mail = self.mail_from_page(self.reader, {"emailPage": "CustomReport", "ReportID": number,
                                                     "EmailPDF": "1"})
        finally:
            page_browsers = watch.stop()
        heard_by_page = self.listener.take()
        [pdf] = list(mail["message"].iter_attachments())
        page_text = self.pdf_text(pdf.get_content())
        print("\nthe listener heard, from the activity's PDF: %d %s\nfrom the E-mail page's PDF: %d %s" %
              (len(heard_by_activity), heard_by_activity, len(heard_by_page), heard_by_page), file=sys.stderr)
        print("the browsers: %s" % sorted({(browser["uid"], browser["seccomp"], "--no-sandbox" in browser["arguments"])
                                          for browser in browsers + page_browsers}), file=sys.stderr)
        self.assertEqual(heard_by_activity, [])
        self.assertEqual(heard_by_page, [])
        # Raw in her own activity's page, whose navigation away the maker
        # stopped: her report's body is printed.
        for text in (mailed_text, archived_text):
            self.assertIn("Beacon report body", text)
        # The reader's page holds her report in its sandboxed frame, which
        # the report's own navigation away empties; the page is printed.
        self.assertIn("Beacons", page_text)
        self.assert_browsers_confined(browsers)
        self.assert_browsers_confined(page_browsers)

    def assert_report_attached(self, mail):
        """The report came as the attachment report.html; the mail's own
        HTML holds none of its markup."""
        body = mail["message"].get_body(("html",)).get_content()
        print("mail body: %d bytes, <script> %s, <form %s; attachments %s" %
              (len(body), "<script>" in body, "<form" in body,
               [part.get_filename() for part in mail["message"].iter_attachments()]), file=sys.stderr)
        for markup in ("<script", "<form", "<img", "<iframe", "Beacon report body"):
            self.assertNotIn(markup, body)
        [attached] = list(mail["message"].iter_attachments())
        self.assertEqual(attached.get_filename(), "report.html")
        self.assertEqual(attached.get_content_type(), "text/html")
        self.assertEqual(attached.get_content_disposition(), "attachment")
        report = attached.get_content()
        self.assertIn("Beacon report body", report)
        self.assertIn("<script>", report)

    def test_a_users_custom_report_is_mailed_as_an_attachment(self):
        number = self.beacon_report_number()
        mail = self.schedule_beacon_report("BeaconHTML", "HTML", "Beacons as HTML")
        self.assert_report_attached(mail)
        # From the E-mail page, by name and through the saved report's page.
        for fields in ({"emailPage": "CustomReport", "ReportID": number}, {"emailPage": "Report", "ReportID": number}):
            self.assert_report_attached(self.mail_from_page(self.reader, fields))
        self.assertEqual(self.listener.take(), [])


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    if not browser_available():
        print("skipped: no headless chromium with chromium-driver and python3-selenium")
        return 77
    if shutil.which("pdftotext") is None or shutil.which("pdftoppm") is None:
        print("skipped: poppler-utils (pdftotext, pdftoppm) is not installed")
        return 77
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
