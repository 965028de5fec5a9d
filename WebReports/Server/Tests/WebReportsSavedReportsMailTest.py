#!/usr/bin/env python3
"""End-to-end tests of mail, saved reports and the database settings in
VNTWebReportsServer: the program on a free port over a reporting database and
a small enterprise database of its own, the real e-mail program (VNTSendMail)
delivering to a real SMTP server on loopback (Debian's python3-aiosmtpd), the
real PDF maker, and a headless browser (Debian chromium through
python3-selenium) for the report pages:

- the mail settings are set and the test mail arrives; a contact is added to
  the address book; the All Computers report is mailed from its page as HTML
  (the contact picked from the book) and then as a PDF attachment, and
  each message is read back with Python's e-mail parser; a subject, a sender
  or a recipient that would add a header line, and a mail posted without the
  login's form token, send nothing;
- a report is saved from its page in the browser, marked as a favourite, its
  stored XML read back with ElementTree; the document is imported into a
  second server with a fresh reporting database through the import page's
  file input, opened, renamed and deleted there;
- hostile uploads (entity expansion, an external entity, a page that is no
  report, 100 MB) are refused with nothing stored;
- a database added with a password through the settings pages: the password
  is found only in its password file (mode 600), in no other file of the
  installation and in none of the settings pages; its stored connection
  text (DSNName) names its database, as its Database value does.

Usage: WebReportsSavedReportsMailTest.py --build BUILD_DIR --source SOURCE_DIR
Exit status 77 (skipped) when no headless browser is installed."""

import os
import secrets
import stat
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment, REMOTE_DATABASES, form_token, unused_port  # noqa: E402
from vnttest.mail import MailSink  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from browser_support import BrowserTestCase, browser_available, make_driver  # noqa: E402
from WebReportsServerTest import Client  # noqa: E402

ARGUMENTS = None
PASSWORD = "correct-horse-7"
REPORTS = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports"
REPORT_NAME = "Weekly r\u00e9sum\u00e9 of computers"
FIELDS = ["Name", "Description", "Type", "Category", "Source", "Data", "URLParameters"]



class UserClient(Client):
    """A logged-in user with the form token of the login."""

    def __init__(self, base, name="admin", password=PASSWORD):
        super().__init__(base)
        self.login(name, password)
        _, _, page = self.get("page=ChangePassword")
        self.token = form_token(page)

    def post_change(self, fields, token=None):
        data = dict(fields)
        data["FormToken"] = self.token if token is None else token
        return self.post(data)

    def upload(self, fields, file_field, file_name, content, content_type):
        """Posts a multipart form with one file and the login's form token."""
        boundary = "----vnt" + secrets.token_hex(12)
        parts = []
        for name, value in dict(fields, FormToken=self.token).items():
            parts.append(("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n" %
                          (boundary, name, value)).encode("utf-8"))
        parts.append(("--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n"
                      "Content-Type: %s\r\n\r\n" % (boundary, file_field, file_name, content_type)).encode("utf-8"))
        parts.append(content)
        parts.append(("\r\n--%s--\r\n" % boundary).encode("utf-8"))
        return self.request("webreports", b"".join(parts),
                            {"Content-Type": "multipart/form-data; boundary=" + boundary})


class SavedReportsMailTest(BrowserTestCase):
    @classmethod
    def setUpClass(cls):
        from aiosmtpd.controller import Controller
        cls.sink = MailSink()
        cls.smtp = Controller(cls.sink, hostname="127.0.0.1", port=unused_port())
        cls.smtp.start()
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        cls.fresh = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        try:
            cls.deployment.add_enterprise_database("Main", 5)
            # The PDF maker works in a folder under the archive root.
            archive = os.path.join(cls.deployment.root, "archive")
            os.makedirs(archive)
            cls.deployment.registry(REPORTS, "ArchivePath", archive)
            for name, value in (("EmailExe", os.path.abspath(
                                    cls.deployment.tool("WebReports", "EmailProgram", "VNTSendMail"))),
                                ("PDFEnable", "1"),
                                ("PDFExe", os.path.abspath(
                                    cls.deployment.tool("WebReports", "PDFMaker", "Program", "VNTMakePDF"))),
                                ("ProcessTimeLimit", "120")):
                cls.deployment.registry(REPORTS, name, value)
            # The PDF maker fetches from the port the server listens on,
            # which the system picks.
            cls.deployment.start()
            Client(cls.deployment.url).create_first_administrator(cls.deployment.setup_code(), "admin", PASSWORD)
            cls.client = UserClient(cls.deployment.url)
            cls.fresh.start()
            Client(cls.fresh.url).create_first_administrator(cls.fresh.setup_code(), "admin", PASSWORD)
            cls.fresh_client = UserClient(cls.fresh.url)
        except BaseException:
            cls.tear_down_servers()
            raise
        cls.driver = make_driver()

    @classmethod
    def tear_down_servers(cls):
        try:
            cls.deployment.stop()
            cls.fresh.stop()
        finally:
            cls.smtp.stop()

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.quit()
        finally:
            cls.tear_down_servers()

    # ---- the browser ----
    def by(self):
        from selenium.webdriver.common.by import By
        return By

    def open(self, deployment, query):
        self.open_url(deployment.url + "webreports?" + query)

    def login(self, deployment):
        """Logs the browser into the server (its cookies of any earlier
        login dropped: both servers are on 127.0.0.1)."""
        self.driver.delete_all_cookies()
        self.open(deployment, "page=StoredReport")
        self.element(self.by().NAME, "Username").send_keys("admin")
        self.element(self.by().NAME, "Password").send_keys(PASSWORD)
        self.click_and_wait(self.element(self.by().CSS_SELECTOR, "input[type=submit]"),
                            lambda: "Report Management" in self.driver.title,
                            30, "the management page")

    def type_into(self, name, text):
        field = self.element(self.by().NAME, name)
        field.clear()
        field.send_keys(text)

    def click_menu(self, text):
        self.click_and_wait(self.element(self.by().LINK_TEXT, text))

    # ---- mail ----
    def take_messages(self):
        messages, self.sink.messages[:] = list(self.sink.messages), []
        return messages

    def set_mail_server(self):
        status, _, page = self.client.post_change({"page": "EditEmailOptions", "emailOptions": "1",
                                                   "EmailServer": "127.0.0.1:%d" % self.smtp.port,
                                                   "EmailDomain": "example.org"})
        self.assertIn(status, (200, 302), page[:2000])
        self.assertEqual(self.deployment.sql("select 1"), "1")

    def test_a_mail_settings_test_mail_and_a_report_by_mail(self):
        self.set_mail_server()
        # The test mail; the recipient without a domain gets the default one.
        _, _, page = self.client.post_change({"page": "TestEmail", "sendEmail": "1", "EmailText": "ops",
                                              "EmailFrom": "reports@example.org"})
        messages = self.take_messages()
        self.assertEqual(len(messages), 1, page[:2000])
        self.assertEqual(messages[0]["to"], ["ops@example.org"])
        self.assertEqual(messages[0]["message"]["Subject"], "Web Reports Test Email")
        self.assertIn("This is a test email", messages[0]["message"].get_body(("html",)).get_content())
        self.assertEqual(messages[0]["message"]["Reply-To"], "reports@example.org")
        # Without a sender typed the test mail has no Reply-To: its recipient
        # is no sender of it.
        self.client.post_change({"page": "TestEmail", "sendEmail": "1", "EmailText": "ops"})
        [mail] = self.take_messages()
        self.assertEqual(mail["to"], ["ops@example.org"])
        self.assertIsNone(mail["message"]["Reply-To"])

        # A contact of the address book.
        self.login(self.deployment)
        self.open(self.deployment, "page=AddressBook")
        self.driver.find_element(self.by().XPATH, "//*[contains(text(), 'Add New Contact')]").click()
        self.wait_for(lambda: self.driver.find_element(self.by().NAME, "NewContact").is_displayed(), 10,
                      "the new contact's inputs")
        self.type_into("NewContact", "Dana")
        self.type_into("NewEmail", "dana@example.org")
        self.click_and_wait(self.element(self.by().CSS_SELECTOR, "form[name=NewEmailForm] input[type=submit]"),
                            lambda: "dana@example.org" in self.page(),
                            30, "the contact")

        # The report from its page's "Email Report" entry, as HTML, with the
        # contact picked from the address book.
        self.open(self.deployment, "page=CreateNewReport2&ReportType=sc")
        self.wait_for(lambda: "SIM-1000" in self.page(), 60, "All Computers")
        self.click_menu("Email Report")
        self.wait_for(lambda: "Email Report" in self.driver.title, 30, "the mail form")
        self.type_into("EmailText", "alice@example.org, bob@example.org, alice@example.org")
        from selenium.webdriver.support.ui import Select
        Select(self.driver.find_element(self.by().ID, "EmailSelectID")).select_by_value("dana@example.org")
        self.driver.find_element(self.by().CSS_SELECTOR, "input[type=button][value='>>']").click()
        self.assertEqual(self.driver.find_element(self.by().ID, "EmailTextID").get_attribute("value"),
                         "alice@example.org, bob@example.org, alice@example.org, dana@example.org")
        self.type_into("EmailSubject", "Computers \u2013 weekly")
        self.type_into("EmailDoc", "The computers as of today.")
        self.click_and_wait(self.element(self.by().CSS_SELECTOR, "input[type=submit][value='Email Report']"),
                            lambda: self.sink.messages,
                            120, "the HTML mail")
        [mail] = self.take_messages()
        self.assertEqual(mail["to"], ["alice@example.org", "bob@example.org", "dana@example.org"])
        self.assertEqual(mail["message"]["Subject"], "Computers \u2013 weekly")
        # Every mail comes from the server's sender; the user's is its Reply-To.
        self.assertEqual(mail["message"]["From"], "WebReportsSystem@example.org")
        self.assertEqual(mail["message"]["Reply-To"], "admin@example.org")
        html = mail["message"].get_body(("html",)).get_content()
        self.assertIn("The computers as of today.", html)
        for computer in ("SIM-1000", "SIM-1004"):
            self.assertIn(computer, html)
        self.assertEqual([part.get_filename() for part in mail["message"].iter_attachments()], [])

        # The same as a PDF attachment.
        self.wait_for(lambda: "SIM-1000" in self.page(), 60, "the report after mailing")
        self.click_menu("Email Report")
        self.wait_for(lambda: "Email Report" in self.driver.title, 30, "the mail form")
        self.type_into("EmailText", "carol@example.org")
        self.driver.find_element(self.by().CSS_SELECTOR, "input[type=radio][name=EmailPDF][value='1']").click()
        self.click_and_wait(self.element(self.by().CSS_SELECTOR, "input[type=submit][value='Email Report']"),
                            lambda: self.sink.messages,
                            180, "the PDF mail")
        [mail] = self.take_messages()
        self.assertEqual(mail["to"], ["carol@example.org"])
        # No text typed: the mail's own HTML says the report is attached.
        self.assertEqual(mail["message"].get_body(("html",)).get_content().strip(),
                         "<p>The report is attached to this email.</p>")
        [pdf] = list(mail["message"].iter_attachments())
        self.assertEqual(pdf.get_content_type(), "application/pdf")
        content = pdf.get_content()
        self.assertTrue(content.startswith(b"%PDF-"))
        with tempfile.NamedTemporaryFile(suffix=".pdf") as file:
            file.write(content)
            file.flush()
            text = subprocess.run(["pdftotext", file.name, "-"], capture_output=True, text=True, check=True).stdout
        self.assertIn("SIM-1000", text)

        # Header lines cannot be added, and nothing goes out without the
        # login's form token.
        mailed = {"page": "EmailReport", "emailSubmit": "1", "emailPage": "CreateNewReport2", "ReportType": "sc",
                  "EmailText": "alice@example.org", "EmailSubject": "Report", "EmailFrom": "admin"}
        for change, message in (({"EmailSubject": "Report\r\nBcc: eve@example.net"}, "cannot hold line breaks"),
                                ({"EmailFrom": "admin\nBcc: eve@example.net"}, "cannot hold line breaks"),
                                ({"EmailText": "alice@example.org\r\nBcc: eve@example.net"}, ""),
                                ({"EmailText": "alice@example.org>, <eve@example.net"}, "")):
            _, _, page = self.client.post_change(dict(mailed, **change))
            self.assertIn(message, page)
            self.assertIn("EmailReportForm", page)  # the form again
            self.assertEqual(self.take_messages(), [], change)
        for token in ("0" * 64, ""):
            self.client.post_change(mailed, token=token)
            self.assertEqual(self.take_messages(), [])
        # The same request with the login's token is mailed.
        self.client.post_change(mailed)
        self.assertEqual([mail["to"] for mail in self.take_messages()], [["alice@example.org"]])

    # ---- saved reports ----
    def stored_xml(self, deployment):
        """The newest saved report's document, as stored."""
        hexadecimal = deployment.sql("select encode(convert_to(ReportXML, 'UTF8'), 'hex') from WEBREPORTS "
                                     "order by ID desc limit 1")
        return bytes.fromhex(hexadecimal).decode("ascii")

    def read_document(self, document):
        """The document's fields, read by ElementTree; the layout checked."""
        lines = document.split("\r\n")
        self.assertEqual(lines[0], '<?xml version="1.0"?>')
        self.assertEqual(lines[1], "<VNTWebReport>")
        self.assertEqual(lines[-1], "</VNTWebReport>")
        self.assertTrue(all(ord(c) < 128 for c in document))
        root = ElementTree.fromstring(document)
        self.assertEqual(root.tag, "VNTWebReport")
        self.assertEqual([child.tag for child in root], FIELDS)
        return {child.tag: child.text or "" for child in root}

    def test_b_a_saved_report_travels_to_a_fresh_database(self):
        by = self.by()
        self.login(self.deployment)
        self.open(self.deployment, "page=CreateNewReport2&ReportType=sc")
        self.wait_for(lambda: "SIM-1000" in self.page(), 60, "All Computers")
        self.click_menu("Store Report")
        self.wait_for(lambda: "name=\"SaveReportName\"" in self.page(), 30, "the store form")
        self.type_into("SaveReportName", REPORT_NAME)
        self.type_into("ReportDescription", "  Every computer, weekly.  ")
        self.driver.find_element(by.ID, "Public").click()
        self.click_and_wait(self.element(by.CSS_SELECTOR, "input[type=submit][value='Store Report']"),
                            lambda: "Report Management" in self.driver.title,
                            30, "the management page")
        self.assertIn("Public Reports", self.page())

        # A favourite through the row's link (a posted form).
        row = self.driver.find_element(by.XPATH, "//tr[.//a[contains(., 'r\u00e9sum\u00e9')]]")
        self.click_and_wait(row.find_element(by.LINK_TEXT, "[add]"),
                            lambda: "Report added to your Favorites." in self.page(), what="the favourite")
        self.assertEqual(self.deployment.sql("select count(*) from FAVORITE_WEBREPORTS where Username = 'admin'"), "1")

        # The stored document, read by ElementTree.
        document = self.stored_xml(self.deployment)
        fields = self.read_document(document)
        self.assertEqual(fields["Name"], REPORT_NAME)
        self.assertEqual(fields["Description"], "Every computer, weekly.")
        self.assertEqual(fields["Type"], "TemplateReport")
        query = urllib.parse.parse_qs(fields["URLParameters"])
        self.assertEqual(query["page"], ["CreateNewReport2"])
        self.assertEqual(query["ReportType"], ["sc"])
        self.assertNotIn("FormToken", query)
        # The pages' text is Windows-1252; a byte above 127 is stored as a
        # character reference of its own.
        self.assertIn("r&#xe9;sum&#xe9;", document)

        # Imported into a second server with a fresh reporting database.
        folder = tempfile.mkdtemp(prefix="exported-", dir=self.fresh.root)
        exported = os.path.join(folder, "weekly.vntwrpt")
        with open(exported, "w", newline="") as out:
            out.write(document)
        self.login(self.fresh)
        self.click_and_wait(self.element(by.CSS_SELECTOR, "input[type=submit][value='Import Report']"),
                            lambda: "Import Report" in self.driver.title,
                            30, "the import page")
        names = self.driver.find_element(by.ID, "wr_nameAndDescriptionInput")
        self.assertFalse(names.is_displayed())
        # The HTML format asks for a name, description and category.
        self.driver.find_element(by.ID, "htmlID").click()
        self.assertTrue(names.is_displayed())
        self.driver.find_element(by.ID, "xmlID").click()
        self.assertFalse(names.is_displayed())
        self.driver.find_element(by.NAME, "xmlReport").send_keys(exported)
        self.driver.find_element(by.ID, "Public").click()
        self.click_and_wait(self.element(by.CSS_SELECTOR, "input[type=submit][value='Import']"),
                            lambda: "Report Management" in self.driver.title,
                            30, "the management page")
        self.assertEqual(self.read_document(self.stored_xml(self.fresh)), fields)
        number = self.fresh.sql("select ID from WEBREPORTS")

        # Opened from the list: the saved page's report.
        self.click_and_wait(self.element(by.PARTIAL_LINK_TEXT, "r\u00e9sum\u00e9"),
                            lambda: REPORT_NAME in self.driver.title,
                            30, "the saved report")

        # Renamed.
        self.open(self.fresh, "page=StoredReport")
        self.click_and_wait(self.element(by.LINK_TEXT, "rename"),
                            lambda: "Rename Report" in self.driver.title,
                            30, "the rename page")
        self.type_into("SaveReportName", "Renamed report")
        self.click_and_wait(self.element(by.CSS_SELECTOR, "input[type=submit][value=Submit]"),
                            lambda: "Report Management" in self.driver.title,
                            30, "the management page")
        self.assertIn("Renamed report", self.page())
        renamed = self.read_document(self.stored_xml(self.fresh))
        self.assertEqual(renamed, dict(fields, Name="Renamed report"))
        self.assertEqual(self.fresh.sql("select ID from WEBREPORTS"), number)

        # Deleted: marked, confirmed.
        self.driver.find_element(by.CSS_SELECTOR, "input[name=ReportCheckBox][value='%s']" % number).click()
        self.click_and_wait(self.element(by.CSS_SELECTOR, "input[type=submit][value='Delete Reports']"),
                            lambda: "Are you sure you wish to delete reports?" in self.page(),
                            30, "the question")
        self.assertIn("Renamed report", self.page())
        self.click_and_wait(self.element(by.CSS_SELECTOR, "input[type=submit][value*='Yes']"),
                            lambda: "Report Management" in self.driver.title,
                            30, "the management page")
        self.assertEqual(self.fresh.sql("select count(*) from WEBREPORTS"), "0")
        self.assertNotIn("Renamed report", self.page())
        errors = [entry for entry in self.driver.get_log("browser")
                  if entry.get("level") == "SEVERE" and entry.get("source") != "network"]
        self.assertEqual(errors, [])

    def test_c_hostile_uploads_store_nothing(self):
        before = self.fresh.sql("select count(*) from WEBREPORTS")
        form = {"page": "ImportReport", "addreport": "1", "ReportFormat": "xml", "SaveReportPublic": "0"}
        laughs = ("<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY a \"aaaaaaaaaa\">" +
                  "".join("<!ENTITY %s \"%s\">" % (chr(98 + i), ("&%s;" % chr(97 + i)) * 10) for i in range(8)) +
                  "]><VNTWebReport><Name>&i;</Name><URLParameters>page=Main</URLParameters></VNTWebReport>")
        external = ("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                    "<VNTWebReport><Name>&x;</Name><URLParameters>page=Main</URLParameters></VNTWebReport>")
        wrong_page = ("<?xml version=\"1.0\"?>\r\n<VNTWebReport>\r\n\t<Name>Delete bob</Name>\r\n"
                      "\t<Type>TemplateReport</Type>\r\n\t<URLParameters>UsernameToDelete=bob&amp;page=DeleteUser"
                      "</URLParameters>\r\n</VNTWebReport>")
        for content, message in ((laughs, "Invalid Web Reports XML file."),
                                 (external, "Invalid Web Reports XML file."),
                                 (wrong_page, "The report page &quot;DeleteUser&quot; cannot be saved.")):
            status, _, page = self.fresh_client.upload(form, "xmlReport", "hostile.vntwrpt", content.encode(),
                                                       "text/xml")
            self.assertEqual(status, 200)
            self.assertIn(message, page)
            self.assertNotIn("root:x:0", page)
        # 100 MB is refused before it is read whole.
        try:
            status, _, page = self.fresh_client.upload(form, "xmlReport", "big.vntwrpt", b"<" * (100 << 20),
                                                       "text/xml")
            self.assertNotEqual(status, 302)
            self.assertIn("too large", page)
        except OSError:
            pass  # the connection closed while the body was still being sent
        self.assertTrue(self.fresh_client.get("page=StoredReport")[2])
        self.assertEqual(self.fresh.sql("select count(*) from WEBREPORTS"), before)

    # ---- a database with a password ----
    def test_d_a_database_password_stays_in_its_file(self):
        secret = "Pw-" + secrets.token_hex(10)
        environment = self.deployment.environment
        status, _, page = self.client.post_change({
            "page": "AddToDB2", "AddDB": "Second", "DSN": "0",
            "DBIP": "%s,%s" % (environment["VNT_DB_HOST"], environment["VNT_DB_PORT"]),
            "DBDatabase": self.deployment.enterprise_databases[0], "Trusted": "0",
            "DBUsername": environment["VNT_DB_USER"], "DBPassword": secret,
            "webReportsURL": self.deployment.url + "webreports"})
        self.assertIn(status, (200, 302))
        self.assertNotIn(secret, page)
        holders = []
        for folder, _, files in os.walk(self.deployment.root):
            for name in files:
                path = os.path.join(folder, name)
                try:
                    with open(path, "rb") as file:
                        if secret.encode() in file.read():
                            holders.append(path)
                except OSError:
                    pass
        self.assertEqual(len(holders), 1, holders)
        self.assertTrue(holders[0].endswith(".pgpass"), holders)
        self.assertEqual(stat.S_IMODE(os.stat(holders[0]).st_mode), 0o600)
        for query in ("page=Settings", "page=EditRemoteDB&DBName=Second", "page=DeleteDB&DBName=Second",
                      "page=CheckConnections&RemoteDB=Second", "page=CacheSettings", "page=StoreStats"):
            _, _, page = self.client.get(query)
            self.assertNotIn(secret, page, query)
        self.assertIn("Second", self.client.get("page=Settings")[2])
        # The stored connection text names the database the entry uses, as
        # its Database value does.
        stored = {name: self.deployment.run([self.deployment.tool("Tools", "SettingsTool", "vntreg"), "get",
                                             REMOTE_DATABASES + "Second", name]).stdout.strip()
                  for name in ("DSNName", "Database")}
        database = self.deployment.enterprise_databases[0]
        self.assertEqual(stored["Database"], database)
        self.assertIn(";Database=%s" % database, stored["DSNName"])
        self.assertNotIn("VIVazododuvo", stored["DSNName"])


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    if not browser_available():
        print("no headless browser (chromium, chromedriver, python3-selenium): skipped")
        sys.exit(77)
    sys.exit(suite_status(rest))


if __name__ == "__main__":
    main()
