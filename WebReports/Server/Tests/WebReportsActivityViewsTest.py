#!/usr/bin/env python3
"""Whose view a scheduled activity names, shows and mails, against
VNTWebReportsServer over real sockets, a real reporting database, two small
enterprise databases of their own ("Main" with the action "Say hello",
"Second" with the action "Hidden hello", both custom actions signed under the
action site's masthead), the real e-mail program with an SMTP server on
loopback (python3-aiosmtpd) and, where installed, headless chromium:

- an action a user may not see by the action pages' rule (a saved filter
  that leaves out the second database's action site, a console operator the
  second database does not know, a read-only user with that filter) is
  refused to an activity's form however its identifier is typed, and the
  activities made while it was visible name it "Unknown Action 41" on the
  list, the activity's page, the edit-several page, a CSV archive's name and
  the subject of the next run's mail, while the action each may see keeps
  its name;
- an administrator's save of another user's activity (in chromium) says
  that it becomes his and mails his view to her address, stores nothing
  unless he ticks that he takes it over, and then her list says it went to
  him; the next runs' mails hold her view (a console-filter user who sees
  no computer) until he takes it over, his (every computer) after;
- a report filtered on a computer property whose name holds blanks ("Relay
  Name of Client", "DNS Name", "Computer Name", "IP Address") or on a saved
  filter of one is stored with "Store Report" in chromium (filed under its
  page's kind), reopened, scheduled and mailed, each showing the filtered
  computers only.

Usage: WebReportsActivityViewsTest.py --build BUILD_DIR --source SOURCE_DIR"""

import os
import re
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment, unused_port  # noqa: E402
from browser_support import BrowserTestCase, browser_available, make_driver, wait_until  # noqa: E402
from vnttest.mail import MailSink  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from WebReportsServerTest import Client  # noqa: E402
from WebReportsCrossUserTest import PASSWORD, REPORTS, UserClient, activity_form  # noqa: E402

ARGUMENTS = None
VISIBLE = (31, "Say hello")
HIDDEN = (41, "Hidden hello")
# The computer properties of Main whose names hold blanks, by their number
# on the action site, and each computer's value.
PROPERTIES = {41: "DNS Name", 42: "IP Address", 43: "Relay Name of Client"}
COMPUTERS = 5
SECOND_ACTIONS_LEFT_OUT = {"SiteFilterType": "Exclude", "SiteFilter": "ActionSite (Second)"}
HIDDEN_SENTENCE = "The action could not be found, or the Patchel is being filtered out."


def property_value(number, index):
    return {41: "sim-%d.corp.example" % (1000 + index), 42: "10.0.0.%d" % (10 + index),
            43: "relay%d.corp.example" % (index % 2)}[number]


def add_properties(texts):
    """Each generated report of Main with its values of the properties."""
    for index, text in enumerate(texts):
        section = text.index("SiteSubType: RetrievedProperties")
        end = text.index("===\n", section)
        values = "".join("%d: %s\n" % (number, property_value(number, index)) for number in PROPERTIES)
        texts[index] = text[:end] + values + text[end:]


def computers_in(text):
    return sorted(set(re.findall(r"SIM-\d+", text)))


class ActivityViewsTest(BrowserTestCase):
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
            cls.deployment.add_enterprise_database("Main", COMPUTERS, edit_reports=add_properties, actions=[VISIBLE])
            for number, name in PROPERTIES.items():
                # Defined as the console defines the action site's properties.
                cls.deployment.enterprise_sql(
                    "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
                    "ContentType, Name, Fields) select %d, IsPatchel, Version, ParentID, CreationTime, UserName, "
                    "ContentType, '%s', Fields from LOCAL_OBJECT_DEFS where ID = 1 and IsPatchel = 0" % (number, name))
                cls.deployment.enterprise_sql(
                    "insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) select Sitename, %d, "
                    "IsPatchel, LatestVersion, FirstVersion from VERSIONS where ID = 1 and IsPatchel = 0 and "
                    "Sitename = 'ActionSite'" % number)
            # The console operator bob, whom only Main knows; he administers
            # no computer.
            cls.deployment.enterprise_sql(
                "insert into USERINFO (Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, "
                "IsMaster, IsDeleted) values ('bob', localtimestamp, localtimestamp, 9, 0, 0, 0)")
            cls.deployment.add_enterprise_database("Second", 2, actions=[HIDDEN])
            for name, value in (("ArchivePath", cls.archive),
                                ("EmailExe", os.path.abspath(
                                    cls.deployment.tool("WebReports", "EmailProgram", "VNTSendMail"))),
                                ("EmailServer", "127.0.0.1:%d" % cls.smtp.port), ("EmailDomain", "example.org")):
                cls.deployment.registry(REPORTS, name, value)
            cls.deployment.start()
            Client(cls.deployment.url).create_first_administrator(cls.deployment.setup_code(), "admin", PASSWORD)
            cls.admin = UserClient(cls.deployment.url)
            cls.admin.post_change(dict({"page": "SaveFilterPage", "SaveFilter": "1", "FilterName": "No second actions",
                                        "oldPage": "CreateNewReport"}, **SECOND_ACTIONS_LEFT_OUT))
            cls.clients = {}
            for name in ("nina", "rita", "conan", "reader", "cora"):
                fields = {"UserClass": "normal"}
                if name == "cora":
                    fields = {"UserClass": "consolefilter", "ConsoleUser": "bob"}
                cls.admin.post_change(dict({
                    "page": "AdministerUsers", "newUserFormSubmit": "1", "NewUserUsername": name,
                    "NewUserPassword": PASSWORD, "NewUserPassword2": PASSWORD, "ReadOnlyUser": "0"}, **fields))
                assert cls.deployment.sql("select count(*) from USERS where Username = '%s'" % name) == "1", name
                cls.clients[name] = UserClient(cls.deployment.url, name)
            # Activities run over loaded databases only: both actions shown.
            for number in (VISIBLE[0], HIDDEN[0]):
                database = "Main" if number == VISIBLE[0] else "Second"
                assert wait_until(lambda: "could not be found" not in cls.admin.get(
                    "page=SingleActionReport&ActionID=%s%%2F%d" % (database, number))[2], 120), number
            assert wait_until(lambda: "SIM-1004" in cls.admin.get("page=CreateNewReport2&ReportType=sc")[2], 120)
        except BaseException:
            cls.deployment.stop()
            cls.smtp.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            if cls.driver is not None:
                cls.driver.quit()
        finally:
            cls.deployment.stop()
            cls.smtp.stop()

    # ---- helpers ----
    def sql(self, statement):
        return self.deployment.sql(statement)

    def assert_has(self, page, text):
        if text not in page:
            self.fail("%r is not on the page, which ends: %s" % (text, page[-2000:]))

    def assert_lacks(self, page, text):
        if text in page:
            at = page.index(text)
            self.fail("%r is on the page: ...%s..." % (text, page[max(0, at - 300):at + 300]))

    def activity_number(self, folder):
        return self.sql("select ScheduledID from SCHEDULED_ACTIVITY_OPTIONS where OptionName = 'ArchiveFolder' and "
                        "OptionValue = '%s'" % folder)

    def creator(self, number):
        return self.sql("select Username from SCHEDULED_ACTIVITY where ScheduledID = " + number)

    def runs(self, folder):
        path = os.path.join(self.archive, folder)
        return sorted(os.listdir(path)) if os.path.isdir(path) else []

    def first_run_archived(self, folder, name):
        """The first run's folder once its archive is there (the folder is
        made first, the archive saved once the mail went); None before."""
        runs = self.runs(folder)
        return runs[0] if runs and os.path.exists(os.path.join(self.archive, folder, runs[0], name)) else None

    def archived(self, folder, run, name="archive.html"):
        with open(os.path.join(self.archive, folder, run, name), encoding="latin-1") as archived:
            return archived.read()

    def refresh(self):
        self.admin.get("page=Settings&msg=refreshNow")

    def mails(self, subject):
        return [mail for mail in self.sink.messages if mail["message"]["Subject"] == subject]

    def html_of(self, mail):
        part = mail["message"].get_body(("html",))
        return part.get_content() if part is not None else ""

    def csv_of(self, mail):
        [attached] = [part for part in mail["message"].iter_attachments() if part.get_filename() == "report.csv"]
        return attached.get_content() if isinstance(attached.get_content(), str) else \
            attached.get_content().decode("latin-1")

    def wait_for_mails(self, subject, count):
        found = wait_until(lambda: len(self.mails(subject)) >= count, 180)
        self.assertTrue(found, "%d mails %r of %s" % (count, subject,
                                                      [mail["message"]["Subject"] for mail in self.sink.messages]))
        return self.mails(subject)

    def change_class(self, name, read_only="0", **fields):
        self.admin.post_change(dict({"page": "ChangePrivileges", "UsernameToEdit": name, "SubmittedForm": "1",
                                     "ReadOnlyUser": read_only}, **fields))

    def disable(self, numbers):
        self.admin.post_change({"page": "ScheduledActivity", "OnDisable": "1",
                                "ActivityID": "".join("%s-" % number for number in numbers)})

    def browser(self):
        if not browser_available():
            self.skipTest("no headless chromium with chromium-driver and python3-selenium")
        if type(self).driver is None:
            from selenium.webdriver.common.by import By
            type(self).driver = make_driver()
            self.open_url(self.deployment.url + "webreports")
            self.element(By.NAME, "Username").send_keys("admin")
            self.element(By.NAME, "Password").send_keys(PASSWORD)
            self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit]"),
                                lambda: "wr_logout" in self.page(), what="the login")
        return self.driver

    # ---- an action hidden from its user ----
    def test_an_action_hidden_from_a_user_is_refused_and_named_by_its_number(self):
        visible = "Main/%d" % VISIBLE[0]
        named = "%d - %s (admin)" % VISIBLE
        hidden_named = "%d - %s (admin)" % HIDDEN
        unknown = "Unknown Action %d" % HIDDEN[0]
        # The ways an identifier names the hidden action: plain, its
        # database's name percent-encoded, its number with a leading zero or
        # percent-encoded.
        namings = ["Second/41", "%53econd/41", "Second/041", "Second/%341"]
        # While every action is theirs to see, each user makes an activity on
        # each action, the hidden one named in one of the ways, archived as
        # CSV and mailed under the activity's name.
        users = {"rita": namings[0], "conan": namings[1], "reader": namings[2], "nina": namings[3]}
        made = {}
        self.sink.messages[:] = []
        for name, naming in users.items():
            client = self.clients[name]
            for kind, identifier in (("Hid", naming), ("Vis", visible)):
                folder = kind + name
                client.post_change(activity_form(folder, ScheduleType="Action", ScheduleParam=identifier,
                                                 runEvery="Refresh", ArchiveFormat="CSV", ScheduleEmail="1",
                                                 EmailText="%s@example.org" % name, includeReportText="1",
                                                 EmailSubject="%s <activityname>" % folder))
                made[folder] = self.activity_number(folder)
                self.assertTrue(made[folder], folder)
        self.refresh()
        self.assertTrue(wait_until(lambda: all(self.first_run_archived(folder, "archive.csv") for folder in made),
                                   180), {folder: self.runs(folder) for folder in made})
        for name in users:
            [mail] = self.wait_for_mails("Hid%s %s" % (name, hidden_named), 1)[:1]
            self.assertIn("Hidden hello", self.csv_of(mail))
        first_runs = {folder: self.runs(folder)[0] for folder in made}

        # Restricted: rita by the saved filter that leaves out the second
        # database's action site, conan by the console operator bob (only
        # Main knows him), reader by that filter and read-only; nina stays a
        # normal user.
        self.change_class("rita", UserClass="savedfilter", SavedUserFilter="admin/No second actions")
        self.change_class("conan", UserClass="consolefilter", ConsoleUser="bob")
        self.change_class("reader", read_only="1", UserClass="savedfilter", SavedUserFilter="admin/No second actions")
        restricted = ("rita", "conan", "reader")
        for name in restricted:
            # Logged in afresh: the restriction is read at the login.
            self.clients[name] = UserClient(self.deployment.url, name)
            _, _, page = self.clients[name].get("page=SingleActionReport&ActionID=Second%2F41")
            self.assert_has(page, HIDDEN_SENTENCE)

        for name in restricted:
            client = self.clients[name]
            with self.subTest(user=name):
                # Typed into the form, in every way, the hidden action is
                # refused with the action page's sentence; the one he sees is
                # taken (a read-only user is refused the form as ever).
                before = self.sql("select count(*) from SCHEDULED_ACTIVITY where Username = '%s'" % name)
                for naming in namings:
                    _, _, page = client.post_change(activity_form("Typed" + name, ScheduleType="Action",
                                                                  ScheduleParam=naming))
                    self.assert_lacks(page, "Hidden hello")
                    if name != "reader":
                        self.assert_has(page, HIDDEN_SENTENCE)
                self.assertEqual(self.sql("select count(*) from SCHEDULED_ACTIVITY where Username = '%s'" % name),
                                 before)
                if name != "reader":
                    client.post_change(activity_form("Typed" + name, ScheduleType="Action", ScheduleParam=visible))
                    self.assertTrue(self.activity_number("Typed" + name), name)
                    # The list and the activity's page.
                    _, _, page = client.get("page=ScheduledActivity")
                    self.assert_has(page, unknown)
                    self.assert_has(page, named)
                    self.assert_lacks(page, "Hidden hello")
                    _, _, page = client.get("page=SingleScheduledActivity&ScheduledID=" + made["Hid" + name])
                    self.assert_has(page, unknown)
                    self.assert_lacks(page, "Hidden hello")
                # The edit-several page, which a read-only user is given too.
                _, _, page = client.get("page=EditScheduledActivity&ActivityID=%s-%s-" %
                                        (made["Hid" + name], made["Vis" + name]))
                self.assert_has(page, "%s - %s" % (made["Hid" + name], unknown))
                self.assert_has(page, "%s - %s" % (made["Vis" + name], named))
                self.assert_lacks(page, "Hidden hello")
                # The CSV archive's name.
                query = urllib.parse.urlencode({"page": "ArchiveFile", "ArchiveFile": "archive.csv",
                                                "ArchiveSubDir": "Hid%s\\%s" % (name, first_runs["Hid" + name])})
                _, headers, _ = client.get(query)
                disposition = {key.lower(): value for key, value in headers.items()}.get("content-disposition", "")
                self.assertIn('filename="%s %s.csv"' % (unknown, first_runs["Hid" + name]), disposition)
                self.assert_lacks(disposition, "Hidden")
        # The next runs mail under the name their users see (the read-only
        # user's activities are switched off instead).
        self.sink.messages[:] = []
        self.refresh()
        for name in ("rita", "conan"):
            [mail] = self.wait_for_mails("Hid%s %s" % (name, unknown), 1)[:1]
            self.assert_has(self.csv_of(mail), HIDDEN_SENTENCE)
            self.assert_lacks(self.csv_of(mail), "Hidden hello")
            self.wait_for_mails("Vis%s %s" % (name, named), 1)
        # The normal user and the administrator see both as ever.
        for client in (self.clients["nina"], self.admin):
            _, _, page = client.get("page=ScheduledActivity")
            self.assert_has(page, hidden_named)
            self.assert_has(page, named)
        self.assert_lacks(self.admin.get("page=ScheduledActivity")[2], unknown)
        self.disable(self.sql("select ScheduledID from SCHEDULED_ACTIVITY").split())

    # ---- an administrator's save of another user's activity ----
    def test_an_administrator_takes_another_users_activity_over_only_when_he_confirms(self):
        from selenium.webdriver.common.by import By
        cora = self.clients["cora"]
        # Her own private report of all computers, of which she sees none
        # (her console operator administers none), mailed after each refresh.
        cora.post_change({"page": "SaveReport", "oldPage": "CreateNewReport2", "ReportType": "sc",
                          "SaveReportSubmit": "1", "SaveReportName": "Cora computers", "SaveReportPublic": "0"})
        report = self.sql("select ID from WEBREPORTS where ReportName = 'Cora computers'")
        self.assertTrue(report)
        self.sink.messages[:] = []
        cora.post_change(activity_form("CoraWeekly", ScheduleType="Stored Report", ScheduleParam=report,
                                       runEvery="Refresh", ScheduleEmail="1", EmailText="cora@example.org",
                                       EmailSubject="Cora's computers", includeReportText="1"))
        number = self.activity_number("CoraWeekly")
        self.assertTrue(number)
        self.refresh()
        mails = self.wait_for_mails("Cora's computers", 1)
        self.assertEqual(mails[0]["to"], ["cora@example.org"])
        self.assertEqual(computers_in(self.html_of(mails[0])), [])

        driver = self.browser()
        edit = self.deployment.url + "webreports?page=EditScheduledActivity&ActivityID=%s-" % number
        self.open_url(edit, lambda: driver.find_elements(By.ID, "TakeOverActivityID"), "the editor")
        notice = self.element(By.CSS_SELECTOR, ".wr_warningbox").text
        self.assertIn("This scheduled activity is cora's. Saved by you, it becomes yours (admin)", notice)
        self.assertIn("mails what you may see to cora@example.org", notice)
        # Saved as it is, without taking it over: nothing changes.
        submit = self.element(By.CSS_SELECTOR, "input[type=button][value=Submit]")
        self.click_and_wait(submit, lambda: driver.find_elements(By.CSS_SELECTOR, ".wr_errorbox"),
                            what="the refused save")
        self.assertIn("Nothing was saved: this scheduled activity is cora's",
                      self.element(By.CSS_SELECTOR, ".wr_errorbox").text)
        self.assertEqual(self.creator(number), "cora")
        self.assert_lacks(cora.get("page=ScheduledActivity")[2], "went to")
        self.refresh()
        mails = self.wait_for_mails("Cora's computers", 2)
        self.assertEqual(computers_in(self.html_of(mails[1])), [], "her view still")

        # Taken over: his, with his rights, and her list says so.
        self.element(By.ID, "TakeOverActivityID").click()
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=button][value=Submit]"),
                            lambda: "Scheduled Activities" in driver.title, what="the list after the save")
        self.assertEqual(self.creator(number), "admin")
        _, _, page = cora.get("page=ScheduledActivity")
        self.assert_has(page, "Your scheduled activity %s (Cora computers (cora)) went to admin on " % number)
        self.assert_has(page, "it runs with admin's rights")
        self.refresh()
        mails = self.wait_for_mails("Cora's computers", 3)
        self.assertEqual(mails[2]["to"], ["cora@example.org"])
        self.assertEqual(computers_in(self.html_of(mails[2])), ["SIM-%d" % (1000 + i) for i in range(COMPUTERS)],
                         "his view, as he confirmed")
        self.disable([number])

    # ---- stored reports filtered on a property named with blanks ----
    def test_reports_filtered_on_properties_with_blanks_are_stored_reopened_scheduled_and_mailed(self):
        from selenium.webdriver.common.by import By
        driver = self.browser()
        # The filters as the filter pages post them: a property's
        # parameters are named after it; one saved filter of one.
        index = 1
        cases = {}
        for name in ("Relay Name of Client", "DNS Name", "Computer Name", "IP Address"):
            number = {v: k for k, v in PROPERTIES.items()}.get(name)
            value = property_value(number, index) if number else "SIM-%d" % (1000 + index)
            expected = [computer for i, computer in enumerate("SIM-%d" % (1000 + i) for i in range(COMPUTERS))
                        if (property_value(number, i) if number else computer) == value]
            cases[name] = ({"PropertyFilter": name, name + "Type": "Include", name + "Values": value}, expected)
        relay = cases["Relay Name of Client"]
        self.admin.post_change(dict({"page": "SaveFilterPage", "SaveFilter": "1", "FilterName": "Relay one",
                                     "oldPage": "CreateNewReport2", "ReportType": "sc"}, **relay[0]))
        cases["saved filter"] = ({"FilterName": "admin/Relay one"}, relay[1])

        self.sink.messages[:] = []
        made = {}
        for case, (filtered, expected) in cases.items():
            with self.subTest(report=case):
                self.assertLess(len(expected), COMPUTERS)
                report_name = "By " + case
                query = urllib.parse.urlencode(dict({"page": "CreateNewReport2", "ReportType": "sc"}, **filtered))
                self.open_url(self.deployment.url + "webreports?" + query)
                self.assertEqual(computers_in(self.page()), expected)
                # The page's own "Store Report", then the store page's form.
                self.click_and_wait(self.element(By.LINK_TEXT, "Store Report"),
                                    lambda: driver.find_elements(By.NAME, "SaveReportName"), what="the store page")
                self.element(By.NAME, "SaveReportName").send_keys(report_name)
                self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit][value='Store Report']"),
                                    lambda: report_name in self.page(), what="the stored reports")
                number = self.sql("select ID from WEBREPORTS where ReportName = '%s'" % report_name)
                self.assertTrue(number, self.page()[:3000])
                self.assertIn("<Category>All Computers</Category>",
                              self.sql("select ReportXML from WEBREPORTS where ID = " + number))
                # Reopened, it shows the filtered computers.
                _, _, page = self.admin.get("page=Report&ReportID=" + number)
                self.assertEqual(computers_in(page), expected)
                # Scheduled: archived and mailed after the next refresh.
                folder = "Stored%s" % number
                self.admin.post_change(activity_form(folder, ScheduleType="Stored Report", ScheduleParam=number,
                                                     runEvery="Refresh", ScheduleEmail="1",
                                                     EmailText="nina@example.org", EmailSubject=folder,
                                                     includeReportText="1"))
                made[folder] = (self.activity_number(folder), expected)
                self.assertTrue(made[folder][0], folder)
                # Mailed from the E-mail page.
                self.admin.post_change({"page": "EmailReport", "emailPage": "Report", "ReportID": number,
                                        "emailSubmit": "1", "EmailText": "nina@example.org",
                                        "EmailSubject": "Mailed " + case})
                [mail] = self.wait_for_mails("Mailed " + case, 1)
                self.assertEqual(computers_in(self.html_of(mail)), expected)
        self.refresh()
        for folder, (number, expected) in made.items():
            with self.subTest(activity=folder):
                [mail] = self.wait_for_mails(folder, 1)[:1]
                self.assertEqual(computers_in(self.html_of(mail)), expected)
                self.assertTrue(wait_until(lambda: self.first_run_archived(folder, "archive.html"), 60), folder)
                self.assertEqual(computers_in(self.archived(folder, self.runs(folder)[0])), expected)
        self.disable([number for number, _ in made.values()])


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
