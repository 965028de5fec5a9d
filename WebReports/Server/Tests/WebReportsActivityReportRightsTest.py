#!/usr/bin/env python3
"""A scheduled activity reaches only the stored reports its user may open,
against VNTWebReportsServer over real sockets, a real reporting database, a
small enterprise database of its own, the real e-mail program with an SMTP
server on loopback (python3-aiosmtpd) and, where chromium and poppler's
pdftotext are installed, the real PDF maker:

- every kind of user who may schedule activities (normal, restricted by a
  console operator, restricted by a saved filter) is offered none of the
  administrator's private template and custom reports by the activity form,
  and is refused each of them when its number, its "/number" form or its
  name is typed into a posted form, also as an edit of an own activity;
  nothing is stored, and the refusal names nothing of the report;
- a read-only user gets neither the form nor a posted activity;
- activities made while another user's reports were public (a template and
  a custom report, archived as HTML, mailed, and one as a PDF) run, archive
  and mail; once the owner makes the reports private, or an administrator
  removes the owner with her public reports, their next runs archive, mail
  and print nothing and say why on the activity's page; the activity list
  and the activity's page name them by number only, and the earlier
  archive of a report made private opens to nobody but administrators;
- a user made read-only before the run has the activity switched off.

Usage: WebReportsActivityReportRightsTest.py --build BUILD_DIR --source SOURCE_DIR"""

import os
import re
import shutil
import subprocess
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment, unused_port  # noqa: E402
from browser_support import wait_until  # noqa: E402
from vnttest.mail import MailSink  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from WebReportsServerTest import Client  # noqa: E402
from WebReportsCrossUserTest import PASSWORD, REPORTS, UserClient, activity_form  # noqa: E402

ARGUMENTS = None
SITE_FILTER = {"SiteFilterType": "Exclude", "SiteFilter": "No such site"}
# The kinds of user who may schedule activities: (name, the new-user form's
# class fields).
SCHEDULERS = (("nina", {"UserClass": "normal"}),
              ("conan", {"UserClass": "consolefilter", "ConsoleUser": "admin"}),
              ("rita", {"UserClass": "savedfilter", "SavedUserFilter": "admin/Every computer"}))


def can_print_pdf():
    return bool(shutil.which("chromium") and shutil.which("pdftotext"))


class ActivityReportRightsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        from aiosmtpd.controller import Controller
        cls.sink = MailSink()
        cls.smtp = Controller(cls.sink, hostname="127.0.0.1", port=unused_port())
        cls.smtp.start()
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        cls.archive = os.path.join(cls.deployment.root, "archive")
        os.makedirs(cls.archive)
        try:
            cls.deployment.add_enterprise_database("Main", 5)
            maker = os.path.abspath(cls.deployment.tool("WebReports", "PDFMaker", "Program", "VNTMakePDF"))
            for name, value in (("ArchivePath", cls.archive), ("PDFEnable", "1" if can_print_pdf() else "0"),
                                ("PDFExe", maker), ("ProcessTimeLimit", "120"),
                                ("EmailExe", os.path.abspath(
                                    cls.deployment.tool("WebReports", "EmailProgram", "VNTSendMail"))),
                                ("EmailServer", "127.0.0.1:%d" % cls.smtp.port), ("EmailDomain", "example.org")):
                cls.deployment.registry(REPORTS, name, value)
            cls.deployment.start()
            Client(cls.deployment.url).create_first_administrator(cls.deployment.setup_code(), "admin", PASSWORD)
            cls.admin = UserClient(cls.deployment.url)
            cls.admin.post_change(dict({"page": "SaveFilterPage", "SaveFilter": "1", "FilterName": "Every computer",
                                        "oldPage": "CreateNewReport"}, **SITE_FILTER))
            cls.clients = {}
            for name, fields in SCHEDULERS + (("reader", {"UserClass": "normal", "ReadOnlyUser": "1"}),
                                              ("olive", {"UserClass": "normal"}), ("opal", {"UserClass": "normal"}),
                                              ("rory", {"UserClass": "normal"})):
                _, _, page = cls.admin.post_change(dict({
                    "page": "AdministerUsers", "newUserFormSubmit": "1", "NewUserUsername": name,
                    "NewUserPassword": PASSWORD, "NewUserPassword2": PASSWORD, "ReadOnlyUser": "0"}, **fields))
                assert cls.deployment.sql("select count(*) from USERS where Username = '%s'" % name) == "1", page
                cls.clients[name] = UserClient(cls.deployment.url, name)
            # The administrator's private reports: a template over his saved
            # filter and a custom report.
            cls.secret_template = cls.save_template(cls.admin, "Admin secret template", "0",
                                                    FilterName="admin/Every computer")
            cls.secret_custom = cls.save_custom(cls.admin, "Admin secret custom", "<p>ADMIN-SECRET-HTML</p>", "0")
            # The shared reports of two users that stop being shared.
            cls.shared_template = cls.save_template(cls.clients["olive"], "Olive shared template", "1")
            cls.shared_custom = cls.save_custom(cls.clients["olive"], "Olive shared custom",
                                                "<p>OLIVE-SHARED-HTML</p>", "1")
            cls.removed_template = cls.save_template(cls.clients["opal"], "Opal shared template", "1")
            cls.standing_template = cls.save_template(cls.clients["olive"], "Olive standing template", "1")
            # Activities run over the loaded database only.
            assert wait_until(lambda: "SIM-1004" in cls.admin.get("page=CreateNewReport2&ReportType=sc")[2], 120)
        except BaseException:
            cls.deployment.stop()
            cls.smtp.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            cls.deployment.stop()
        finally:
            cls.smtp.stop()

    @classmethod
    def save_template(cls, client, name, public, **query):
        """The All Computers page stored as a template report; its number."""
        client.post_change(dict({"page": "SaveReport", "oldPage": "CreateNewReport2", "ReportType": "sc",
                                 "SaveReportSubmit": "1", "SaveReportName": name, "SaveReportPublic": public},
                                **dict(SITE_FILTER, **query)))
        number = cls.deployment.sql("select ID from WEBREPORTS where ReportName = '%s'" % name)
        assert number, name
        return number

    @classmethod
    def save_custom(cls, client, name, html, public):
        client.post_change({"page": "CreateNewReport2", "ReportType": "av", "SaveReportSubmit": "1",
                            "SaveReportName": name, "ReportData": html, "SaveReportPublic": public})
        number = cls.deployment.sql("select ID from WEBREPORTS where ReportName = '%s'" % name)
        assert number, name
        return number

    def sql(self, statement):
        return self.deployment.sql(statement)

    def assert_has(self, page, text):
        if text not in page:
            self.fail("%r is not on the page, which ends: %s" % (text, page[-1500:]))

    def assert_lacks(self, page, text):
        if text in page:
            at = page.index(text)
            self.fail("%r is on the page: ...%s..." % (text, page[max(0, at - 300):at + 300]))

    def activities_of(self, name):
        return self.sql("select count(*) from SCHEDULED_ACTIVITY where Username = '%s'" % name)

    def activity_number(self, folder):
        return self.sql("select ScheduledID from SCHEDULED_ACTIVITY_OPTIONS where OptionName = 'ArchiveFolder' and "
                        "OptionValue = '%s'" % folder)

    def runs(self, folder):
        path = os.path.join(self.archive, folder)
        return sorted(os.listdir(path)) if os.path.isdir(path) else []

    def archived(self, folder, run, name="archive.html"):
        with open(os.path.join(self.archive, folder, run, name), encoding="latin-1") as archived:
            return archived.read()

    def last_failure(self, number):
        return self.sql("select OptionValue from SCHEDULED_ACTIVITY_OPTIONS where ScheduledID = %s and "
                        "OptionName = 'LastRunFailure'" % number)

    def refresh(self):
        self.admin.get("page=Settings&msg=refreshNow")

    def secret_texts(self):
        return ("Admin secret template", "Admin secret custom", "ADMIN-SECRET-HTML")

    def test_the_form_offers_and_takes_only_reports_open_to_its_user(self):
        typed = [self.secret_template, self.secret_custom, "/" + self.secret_template,
                 "admin/Admin secret template/0", "admin/Admin secret custom/0"]
        for name, _ in SCHEDULERS:
            client = self.clients[name]
            with self.subTest(user=name):
                # Offered: the shared reports, none of his private ones.
                _, _, form = client.get("page=CreateScheduledActivity")
                offered = dict(re.findall(r"reportArray\[\d+\] = new Array\( '([^']*)', '((?:[^'\\]|\\.)*)' \);",
                                          form))
                self.assertIn(self.standing_template, offered, form[-3000:])
                self.assertNotIn(self.secret_template, offered)
                self.assertNotIn(self.secret_custom, offered)
                for text in self.secret_texts():
                    self.assert_lacks(form, text)
                # Typed into a posted form, in each of its forms: refused,
                # with the report page's own sentence.
                before = self.activities_of(name)
                for identifier in typed:
                    _, _, page = client.post_change(activity_form(
                        "Typed" + name, ScheduleType="Stored Report", ScheduleParam=identifier))
                    self.assert_has(page, "Could not find the report identified by: " + identifier)
                    self.assert_lacks(page, "ADMIN-SECRET-HTML")
                    if "/0" not in identifier:
                        self.assert_lacks(page, "Admin secret")
                self.assertEqual(self.activities_of(name), before)
                # An own activity edited to one of them: refused, unchanged.
                folder = "Own" + name
                client.post_change(activity_form(folder, ScheduleType="Stored Report",
                                                 ScheduleParam=self.standing_template, runEvery="Refresh"))
                number = self.activity_number(folder)
                self.assertTrue(number)
                _, _, page = client.post_change(activity_form(folder, ScheduleType="Stored Report",
                                                              ScheduleParam=self.secret_custom, ActivityID=number))
                self.assert_has(page, "Could not find the report identified by: " + self.secret_custom)
                self.assertEqual(self.sql("select TypeParameters from SCHEDULED_ACTIVITY where ScheduledID = " +
                                          number), self.standing_template)
        # A read-only user gets neither the form nor an activity.
        reader = self.clients["reader"]
        _, _, form = reader.get("page=CreateScheduledActivity")
        self.assert_has(form, "As a Read-Only user, you do not have sufficient permissions to access this page.")
        for text in self.secret_texts():
            self.assert_lacks(form, text)
        reader.post_change(activity_form("ByReader", ScheduleType="Stored Report", ScheduleParam=self.secret_template))
        self.assertEqual(self.activities_of("reader"), "0")
        # The administrator may schedule any of them.
        _, _, form = self.admin.get("page=CreateScheduledActivity")
        self.assert_has(form, "Admin secret template")

    def test_a_report_made_private_or_removed_stops_its_activities(self):
        pdf = can_print_pdf()
        self.sink.messages[:] = []
        # Each kind of user schedules the shared template and custom report
        # (archived as HTML and mailed), the normal user also opal's
        # template and, where it prints, the template as a PDF by mail.
        made = {}
        for name, _ in SCHEDULERS:
            client = self.clients[name]
            for kind, number in (("Template", self.shared_template), ("Custom", self.shared_custom)):
                folder = "%s%s" % (name, kind)
                client.post_change(activity_form(folder, ScheduleType="Stored Report", ScheduleParam=number,
                                                 runEvery="Refresh", ScheduleEmail="1",
                                                 EmailText="%s@example.org" % name,
                                                 EmailSubject=folder, includeReportText="1"))
                made[folder] = self.activity_number(folder)
        nina = self.clients["nina"]
        nina.post_change(activity_form("ninaRemoved", ScheduleType="Stored Report",
                                       ScheduleParam=self.removed_template, runEvery="Refresh"))
        made["ninaRemoved"] = self.activity_number("ninaRemoved")
        if pdf:
            nina.post_change(activity_form("ninaPDF", ScheduleType="Stored Report", ScheduleParam=self.shared_template,
                                           runEvery="Refresh", ArchiveFormat="PDF", ScheduleEmail="1",
                                           EmailText="nina@example.org", EmailSubject="ninaPDF",
                                           includeReportText="1"))
            made["ninaPDF"] = self.activity_number("ninaPDF")
        # Rory's activity, made while she was a normal user; read-only at
        # its run, it is switched off.
        self.clients["rory"].post_change(activity_form("roryTemplate", ScheduleType="Stored Report",
                                                       ScheduleParam=self.shared_template, runEvery="Refresh"))
        rory = self.activity_number("roryTemplate")
        for folder, number in made.items():
            self.assertTrue(number, folder)
        self.assertTrue(rory)
        self.admin.post_change({"page": "ChangePrivileges", "UsernameToEdit": "rory", "SubmittedForm": "1",
                                "UserClass": "normal", "ReadOnlyUser": "1"})
        mailed = len(made) - 1  # all but the removed report's activity mail

        # While shared they run, archive and mail.
        self.refresh()
        self.assertTrue(wait_until(lambda: all(self.runs(folder) for folder in made) and
                                   len(self.sink.messages) >= mailed, 180),
                        "runs %s, %d mails" % ({folder: self.runs(folder) for folder in made},
                                               len(self.sink.messages)))
        first_runs = {folder: self.runs(folder) for folder in made}
        # Rory's activity is switched off by its own turn of the same pass,
        # which may come after the others' mails.
        self.assertTrue(wait_until(lambda: self.sql("select IsDisabled from SCHEDULED_ACTIVITY where ScheduledID = " +
                                                    rory) == "1", 60))
        self.assertEqual(self.runs("roryTemplate"), [])
        for name, _ in SCHEDULERS:
            self.assert_has(self.archived(name + "Template", first_runs[name + "Template"][0]), "Olive shared template")
            self.assert_has(self.archived(name + "Custom", first_runs[name + "Custom"][0]), "OLIVE-SHARED-HTML")
        self.assertEqual(len(self.sink.messages), mailed)
        if pdf:
            [mail] = [mail for mail in self.sink.messages if mail["message"]["Subject"] == "ninaPDF"]
            self.assertIn("Olive shared template", self.pdf_text(mail))
        self.sink.messages[:] = []

        # The owner makes her reports private; opal is removed with her
        # public reports.
        olive = self.clients["olive"]
        for number, name in ((self.shared_template, "Olive shared template"),
                             (self.shared_custom, "Olive shared custom")):
            olive.post_change({"page": "EditStoredReport", "ReportID": number, "EditReportSubmit": "1",
                               "SaveReportName": name, "SaveReportPublic": "0"})
            self.assertEqual(self.sql("select IsPublic from WEBREPORTS where ID = " + number), "0")
        self.admin.post_change({"page": "DeleteUser", "UserToDelete": "opal", "ConfirmDeleteUser": "1",
                                "DeleteReportPublic": "1", "DeleteReportPrivate": "1"})
        self.assertEqual(self.sql("select count(*) from WEBREPORTS where ID = " + self.removed_template), "0")

        # Their next runs render nothing and say why.
        self.refresh()
        self.assertTrue(wait_until(lambda: all(self.last_failure(number) for number in made.values()), 180),
                        {folder: self.last_failure(number) for folder, number in made.items()})
        for folder, number in made.items():
            failure = self.last_failure(number)
            self.assertIn("does not exist or is not open to", failure)
            self.assert_lacks(failure, "Olive")
            self.assertEqual(self.runs(folder), first_runs[folder], folder)
        self.assertEqual(self.sink.messages, [])

        for name, _ in SCHEDULERS:
            client = self.clients[name]
            _, _, page = client.get("page=ScheduledActivity")
            self.assert_lacks(page, "Olive shared")
            self.assert_has(page, "Unknown Report " + self.shared_template)
            self.assert_has(page, "Unknown Report " + self.shared_custom)
            for kind in ("Template", "Custom"):
                folder = name + kind
                _, _, page = client.get("page=SingleScheduledActivity&ScheduledID=" + made[folder])
                self.assert_has(page, "The last run failed:")
                self.assert_lacks(page, "Olive shared")
                self.assert_lacks(page, "OLIVE-SHARED-HTML")
                # The run archived while it was shared holds the report: no
                # longer the user's to read.
                query = urllib.parse.urlencode({"page": "ArchiveFile", "ArchiveSubDir": folder + "\\" +
                                                first_runs[folder][0], "ArchiveFile": "archive.html"})
                _, _, page = client.get(query)
                self.assert_has(page, "You are not authorized to view this report.")
                self.assert_lacks(page, "OLIVE-SHARED-HTML")
                self.assert_lacks(page, "Olive shared template")
                # Administrators still read it.
                self.assert_has(self.admin.get(query)[2], "Report created")
        # The run of the removed report's activity stays the user's.
        query = urllib.parse.urlencode({"page": "ArchiveFile", "ArchiveSubDir": "ninaRemoved\\" +
                                        first_runs["ninaRemoved"][0], "ArchiveFile": "archive.html"})
        self.assert_has(nina.get(query)[2], "Opal shared template")
        # Her activities stay on: shared again, the report runs again.
        olive.post_change({"page": "EditStoredReport", "ReportID": self.shared_template, "EditReportSubmit": "1",
                           "SaveReportName": "Olive shared template", "SaveReportPublic": "1"})
        self.refresh()
        self.assertTrue(wait_until(lambda: len(self.runs("ninaTemplate")) == 2 and
                                   not self.last_failure(made["ninaTemplate"]), 180))
        self.assertEqual(self.runs("ninaCustom"), first_runs["ninaCustom"])

    def pdf_text(self, mail):
        [pdf] = list(mail["message"].iter_attachments())
        self.assertEqual(pdf.get_content_type(), "application/pdf")
        result = subprocess.run(["pdftotext", "-", "-"], input=pdf.get_content(), capture_output=True, check=True)
        return result.stdout.decode("utf-8", "replace")


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
