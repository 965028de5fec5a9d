#!/usr/bin/env python3
"""End-to-end tests of VNTWebReportsServer over real sockets, a real reporting
database and a real headless browser (Debian chromium and chromium-driver,
driven through python3-selenium):

- the first administrator is created from the local host with the set-up
  code from the server's status log, logs out, logs in again, sees the
  Create Report page and logs out;
- over an enterprise database of generated computers, the browser opens the
  All Computers table from the Create Report page, sorts it by its headings,
  moves between its pages and logs out;
- from All Computers the browser opens a computer's page, one of its
  properties' value counts with the pie chart (the counts also as CSV), the
  computers with the computer's value, and goes back through its history,
  with no script error (screenshots kept);
- the Overview page draws its charts and every image of the pages loads,
  with no script error; its section pages show their data tables and their
  CSV exports are read by Python's csv module; a page of one chart of every
  kind draws each (screenshots under the build folder's
  WebReports/Server/Tests/screenshots);
- a wrong password, an expired session and a forged session are refused;
- a table of hostile inputs in every parameter of the pages (the Create
  Report pages, All Computers, the custom report page) changes nothing and is
  shown escaped;
- hostile XML bodies, read as SOAP before the login gate (nesting a megabyte
  deep, many elements, external entities naming a secret file, an entity
  bomb), leave the server up and answering, and no secret comes back.

Usage: WebReportsServerTest.py --build BUILD_DIR --source SOURCE_DIR
Exit status 77 (skipped) when no headless browser is installed."""

import csv
import http.cookiejar
import io
import subprocess
import os
import re
import secrets
import sys
import unittest
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_support import BrowserTestCase, browser_available, make_driver  # noqa: E402
from webreports_deployment import Deployment  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from vnttest.waiting import wait_for_log  # noqa: E402

ARGUMENTS = None
PASSWORD = "correct-horse-7"
COMPUTERS = 25  # generated computers, IDs 1000 to 1024, named SIM-1000 and so on


class Client:
    """A plain HTTP client with its own cookies."""

    def __init__(self, base):
        self.base = base
        self.cookies = http.cookiejar.CookieJar()
        self.opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(self.cookies))

    def request(self, path, data=None, headers=None):
        request = urllib.request.Request(self.base + path, data=data, headers=headers or {})
        try:
            with self.opener.open(request, timeout=60) as response:
                return response.status, dict(response.headers), response.read().decode("latin-1")
        except urllib.error.HTTPError as error:
            return error.code, dict(error.headers), error.read().decode("latin-1")

    def get(self, query):
        return self.request("webreports?" + query)

    def post(self, fields):
        return self.request("webreports", urllib.parse.urlencode(fields).encode("latin-1"))

    def login(self, name="admin", password=PASSWORD):
        return self.post({"page": "LoggingIn", "fwdpage": "CreateNewReport", "Username": name, "Password": password})

    def first_user_form_token(self):
        """Opens the first-user page; the anti-forgery token of its form."""
        _, _, page = self.get("")
        found = re.search(r'name="FormToken" value="([0-9a-f]{64})"', page)
        return found.group(1) if found else None

    def create_first_administrator(self, setup_code, name="admin", password=PASSWORD):
        """Posts the first-user form with its token and the server's set-up
        code (printed on its console and in its status log at start)."""
        token = self.first_user_form_token()
        return self.post({"NewUserUsername": name, "NewUserPassword": password, "NewUserPassword2": password,
                          "SetupCode": setup_code or "", "FormToken": token or ""})


class WebReportsServerTest(BrowserTestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        try:
            cls.deployment.add_enterprise_database("Main", COMPUTERS)
            cls.deployment.start()
        except BaseException:
            cls.deployment.stop()
            raise
        cls.driver = make_driver()

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.quit()
        finally:
            cls.deployment.stop()

    def open(self, path, condition=None):
        self.open_url(self.deployment.url + path, condition)

    def login_in_browser(self, name, password):
        """Fills the login form once it is there and sends it; the answer
        is the page after it (a failed login shows the form again)."""
        from selenium.webdriver.common.by import By
        self.element(By.NAME, "Username").send_keys(name)
        self.element(By.NAME, "Password").send_keys(password)
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit]"), what="the login's answer")

    def ensure_administrator(self):
        if self.deployment.sql("select count(*) from USERS") != "0":
            return
        from selenium.webdriver.common.by import By
        self.open("")
        self.assertIn("create your initial administrative user", self.page())
        self.element(By.NAME, "SetupCode").send_keys(self.deployment.setup_code())
        self.element(By.NAME, "NewUserUsername").send_keys("admin")
        self.element(By.NAME, "NewUserPassword").send_keys(PASSWORD)
        self.element(By.NAME, "NewUserPassword2").send_keys(PASSWORD)
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit]"), lambda: "wr_logout" in self.page(),
                            what="the first administrator")
        self.driver.delete_all_cookies()

    def log_out(self):
        from selenium.webdriver.common.by import By
        self.click_and_wait(self.element(By.ID, "wr_logout"),
                            lambda: "Please enter your username and password" in self.page(), what="the logout")

    # ---- the browser ----

    def test_browser_logs_in_sees_create_report_and_logs_out(self):
        from selenium.webdriver.common.by import By
        self.ensure_administrator()
        stored = self.deployment.sql("select PasswordHash from USERS where Username = 'admin'")
        self.assertTrue(stored.startswith("$argon2id$"), stored)

        self.open("webreports?page=CreateNewReport")
        self.assertIn("Please enter your username and password", self.page())
        self.login_in_browser("admin", PASSWORD)
        self.wait_for(lambda: "Please choose a report type" in self.page())
        self.assertEqual(self.driver.title, "Create Report - Web Reports")
        radios = self.driver.find_elements(By.CSS_SELECTOR, "input[type=radio][name=ReportType]")
        self.assertEqual(len(radios), 19)  # an administrator also sees Hidden Items
        # The description panel is filled by the page's scripts.
        self.wait_for(lambda: "Computer Properties" in self.driver.find_element(By.ID, "reportDetails").text)
        self.click_in_page(self.element(By.ID, "ReportType13"),
                           lambda: "Lists all actions." in self.driver.find_element(By.ID, "reportDetails").text)

        cookies = {cookie["name"]: cookie for cookie in self.driver.get_cookies()}
        session = cookies["VNTReportsLoginSession"]
        self.assertTrue(session["httpOnly"])
        self.assertEqual(session.get("sameSite"), "Lax")
        self.assertEqual(len(session["value"]), 64)

        self.log_out()
        self.assertEqual(self.deployment.sql("select count(*) from SESSION where SessionToken = '%s'" %
                                             session["value"]), "0")
        self.open("webreports?page=CreateNewReport")
        self.assertIn("Please enter your username and password", self.page())

    def shown_computers(self):
        """The computer IDs of the table's rows, in page order (each row links
        the computer's name, then its ID, to the computer's page)."""
        from selenium.webdriver.common.by import By
        links = self.driver.find_elements(By.CSS_SELECTOR, "a[href*='page=SingleComputerReport']")
        names = [link.text for link in links[0::2]]
        ids = [int(link.text) for link in links[1::2]]
        self.assertEqual(names, ["SIM-%d" % number for number in ids])
        return ids

    def test_browser_opens_a_sorted_paged_computer_table_and_logs_out(self):
        from selenium.webdriver.common.by import By
        self.ensure_administrator()
        self.deployment.sql("delete from USER_DEFAULT_MISC where Username = 'admin' and UserSetting = 'ResultsPerPage'")
        self.deployment.sql("insert into USER_DEFAULT_MISC(Username, UserSetting, SettingValue) "
                            "values ('admin', 'ResultsPerPage', '10')")
        found = "(%d computers found. " % COMPUTERS

        self.open("webreports?page=CreateNewReport")
        self.login_in_browser("admin", PASSWORD)
        # The server loads the enterprise database in the background; until
        # it has, the table has no rows.
        def table_loaded():
            if "Please choose a report type" not in self.page():
                self.open("webreports?page=CreateNewReport")
            self.wait_for(lambda: "Please choose a report type" in self.page())
            self.element(By.ID, "ReportType1").click()  # All Computers
            self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit][value=Next]"),
                                lambda: "All Computers" in self.driver.title)
            return found in self.page()
        self.wait_for(table_loaded, 120, "the enterprise database's computers")
        self.assertIn(found + "Displaying computers 1-10)", self.page())
        self.assertEqual(self.driver.title, "All Computers - Web Reports")
        self.assertEqual(self.shown_computers(), list(range(1000, 1010)))  # by name, ascending

        # The primary column's heading reverses it; another heading becomes
        # the primary column, ascending; clicking it again reverses it.
        steps = [("Computer Name", list(range(1024, 1014, -1)), "downarrow.gif"),
                 ("Computer ID", list(range(1000, 1010)), "uparrow.gif"),
                 ("Computer ID", list(range(1024, 1014, -1)), "downarrow.gif")]
        for heading, expected, arrow in steps:
            # The heading posts the sort through its form: a new page, at the
            # same address.
            self.click_and_wait(self.element(By.LINK_TEXT, heading))
            self.assertEqual(self.shown_computers(), expected, heading)
            cell = self.driver.find_element(By.XPATH, "//a[text()='%s']/ancestor::th[1]" % heading)
            self.assertIn(arrow, cell.get_attribute("innerHTML"))

        # The pages keep the order: page 2, then Next to the last page.
        self.click_and_wait(self.driver.find_element(By.LINK_TEXT, "2"),
                            lambda: "Displaying computers 11-20)" in self.page())
        self.assertEqual(self.shown_computers(), list(range(1014, 1004, -1)))
        self.click_and_wait(self.driver.find_element(By.LINK_TEXT, "Next"),
                            lambda: "Displaying computers 21-25)" in self.page())
        self.assertEqual(self.shown_computers(), list(range(1004, 999, -1)))
        self.assertEqual(self.driver.find_elements(By.LINK_TEXT, "Next"), [])
        # The go-to form opens a page by its number.
        field = self.driver.find_element(By.ID, "ResultPage")
        field.clear()
        field.send_keys("1")
        self.click_and_wait(self.driver.find_element(By.CSS_SELECTOR, "form[name=GotoPageForm] input[type=submit]"),
                            lambda: "Displaying computers 1-10)" in self.page())
        self.assertEqual(self.shown_computers(), list(range(1024, 1014, -1)))
        self.assertNotIn(PASSWORD, self.page())
        self.assertNotIn(PASSWORD, self.driver.current_url)

        self.log_out()
        self.open("webreports?page=CreateNewReport2&ReportType=sc")
        self.assertIn("Please enter your username and password", self.page())
        self.assertNotIn("SIM-1000", self.page())

    def open_all_computers_when_loaded(self):
        """Opens All Computers, again until the enterprise database has
        loaded (the server loads it in the background)."""
        from selenium.webdriver.common.by import By
        found = "(%d computers found. " % COMPUTERS

        def shown():
            self.open("webreports?page=CreateNewReport2&ReportType=sc")
            if self.driver.find_elements(By.NAME, "Username"):
                self.login_in_browser("admin", PASSWORD)
                self.open("webreports?page=CreateNewReport2&ReportType=sc")
            return found in self.page()
        self.wait_for(shown, 120, "the enterprise database's computers")

    def painted_canvas_pixels(self):
        """How many pixels of the page's first chart canvas are painted."""
        return self.driver.execute_script(
            "var canvas = document.querySelector('canvas'); if (!canvas) return -1;"
            "var data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;"
            "var painted = 0; for (var i = 3; i < data.length; i += 4) if (data[i] > 0) ++painted;"
            "return painted;")

    def test_browser_walks_from_all_computers_to_a_computer_and_a_property_and_back(self):
        from selenium.webdriver.common.by import By
        self.ensure_administrator()
        self.open_all_computers_when_loaded()
        self.script_errors()
        self.open("webreports?page=CreateNewReport2&ReportType=sc")
        self.screenshot("walk-all-computers")

        # All Computers: a computer's name opens its page.
        self.click_and_wait(self.element(By.LINK_TEXT, "SIM-1003"),
                            lambda: "SingleComputerReport" in self.driver.current_url + self.page())
        body = self.driver.find_element(By.TAG_NAME, "body").text
        self.assertIn("SIM-1003", body)
        self.assertIn("Retrieved Properties", body)
        self.assertEqual(self.broken_images(), [])
        self.assertEqual(self.script_errors(), [])
        self.screenshot("walk-single-computer")
        computer_url = self.driver.current_url

        # The computer's property names open the property's value counts: the
        # computer's own value is among them.
        property_links = self.driver.find_elements(By.CSS_SELECTOR, "a[href*='page=RetrievedPropertiesReport']")
        self.assertTrue(property_links, "no property link on the computer's page")
        chosen = next((link for link in property_links if link.text == "Computer Name"), property_links[0])
        name = chosen.text
        value_link = chosen.find_element(By.XPATH, "ancestor::tr[1]//a[contains(@href, 'page=ComputerListReport')]")
        value = value_link.text
        self.click_and_wait(chosen, lambda: "RetrievedPropertiesReport" in self.driver.current_url)
        self.assertIn(name, self.driver.find_element(By.TAG_NAME, "body").text)
        self.wait_for(lambda: self.painted_canvas_pixels() > 500)
        value_links = {link.text: link.get_attribute("href") for link in
                       self.driver.find_elements(By.CSS_SELECTOR, "a[href*='page=ComputerListReport']")}
        self.assertIn(value, value_links)
        # The same counts as CSV: value, count and share per row.
        query = urllib.parse.urlsplit(self.driver.current_url).query
        _, headers, counts = self.browser_client().get(query + "&ExportCSV=1")
        self.assertNotIn("export.csv", headers.get("Content-disposition"))
        self.assertIn(name, headers.get("Content-disposition"))
        rows = list(csv.reader(io.StringIO(counts)))
        counted = {row[0]: int(row[1]) for row in rows if len(row) == 3 and row[1] != "Count"}
        self.assertTrue(counted, counts[:2000])
        self.assertEqual(sum(counted.values()), COMPUTERS)
        self.assertEqual(self.broken_images(), [])
        self.assertEqual(self.script_errors(), [])
        self.screenshot("walk-property-values")
        values_url = self.driver.current_url

        # A value lists the computers that report it: this computer among them,
        # as many as the counts say.
        self.open_url(value_links[value])
        shown = self.driver.find_elements(By.CSS_SELECTOR, "a[href*='page=SingleComputerReport']")
        self.assertIn("SIM-1003", [link.text for link in shown])
        self.assertIn("(%d computer" % counted[value], self.page())
        self.assertEqual(self.script_errors(), [])
        self.screenshot("walk-computers-with-value")

        # Back through the browser's history to the value counts and the computer.
        self.driver.back()
        self.wait_for(lambda: self.driver.current_url == values_url)
        self.wait_for_page()
        self.wait_for(lambda: self.painted_canvas_pixels() > 500)
        self.driver.back()
        self.wait_for(lambda: self.driver.current_url == computer_url)
        self.wait_for_page()
        self.assertIn("SIM-1003", self.driver.find_element(By.TAG_NAME, "body").text)
        self.assertEqual(self.script_errors(), [])

        # All Computers again: the Recent History box names it once, first,
        # and every page of the walk once.
        self.open("webreports?page=CreateNewReport2&ReportType=sc")
        entries = [entry.text.strip()
                   for entry in self.driver.find_elements(By.CSS_SELECTOR, "#wr_historyList li")]
        self.assertEqual(entries[-1], "[Clear History]")
        self.assertEqual(entries[0], "All Computers")
        self.assertEqual(len(entries[:-1]), len(set(entries[:-1])), entries)
        self.assertGreaterEqual(len(entries), 5, entries)

    # ---- presentation ----
    def screenshot(self, name):
        self.save_screenshot(ARGUMENTS.build, name)

    def browser_client(self):
        """A plain client with the browser's login cookies."""
        client = Client(self.deployment.url)
        header = "; ".join("%s=%s" % (cookie["name"], cookie["value"]) for cookie in self.driver.get_cookies())
        client.opener.addheaders = [("Cookie", header)]
        return client

    def test_overview_draws_its_charts_and_every_image_loads(self):
        from selenium.webdriver.common.by import By
        self.ensure_administrator()
        self.open("webreports?page=Main")
        if self.driver.find_elements(By.NAME, "Username"):
            self.login_in_browser("admin", PASSWORD)
        # The database loads in the background; until then no computer shows.
        self.open_until(self.deployment.url + "webreports?page=Main",
                        lambda: "%d Computers Total" % COMPUTERS in self.page(), what="the computers' total")
        self.assertEqual(self.driver.title, "Overview - Web Reports")
        self.script_errors()
        self.open("webreports?page=Main")
        self.assert_charts_drawn(["CV", "CT"])
        self.assertEqual(self.broken_images(), [])
        self.assertEqual(self.script_errors(), [])
        for text in ("Overall Statistics", "Top 10 Critical / Important Issues Detected", "Current Report",
                     "Recent History", "Favorites"):
            self.assertIn(text, self.driver.find_element(By.TAG_NAME, "body").text)
        self.screenshot("overview")

        # The left bar hides and shows again, and remembers it in its cookie.
        self.click_in_page(self.element(By.ID, "wr_togglebar"),
                           lambda: not self.driver.find_element(By.ID, "wr_leftbar").is_displayed())
        self.assertTrue(any(cookie["name"] == "wruistyle" for cookie in self.driver.get_cookies()))
        self.open("webreports?page=Main")
        self.assertFalse(self.element(By.ID, "wr_leftbar").is_displayed())
        self.click_in_page(self.element(By.ID, "wr_togglebar"),
                           lambda: self.driver.find_element(By.ID, "wr_leftbar").is_displayed())

        # Every page the navigation and the Create Report page show loads its pictures.
        # (A report type's description brings pictures of its own; each is
        # waited for before it is counted.)
        self.open("webreports?page=CreateNewReport", lambda: "Please choose a report type" in self.page())
        for radio in self.elements(By.CSS_SELECTOR, "input[type=radio][name=ReportType]")[:3]:
            radio.click()
            self.wait_for_page()
            self.assertEqual(self.broken_images(), [])
        self.assertEqual(self.script_errors(), [])

        # A section page with its data table; its table and the page as CSV.
        self.open("webreports?page=Main&Partition=CT&graphDetails=1&TimePeriod=Week")
        self.assert_charts_drawn(["CT"])
        self.assertIn("Total Number Of Computers", self.page())
        self.assertEqual(self.script_errors(), [])
        self.screenshot("overview-computers")
        client = self.browser_client()
        _, headers, body = client.get("page=Main&Partition=CV&graphDetails=1&ExportCSV=1")
        # Each export downloads under the name of what it exports.
        self.assertEqual(headers.get("Content-disposition"),
                         'attachment; filename="Computer Vulnerability Status.csv"; '
                         "filename*=UTF-8''Computer%20Vulnerability%20Status.csv")
        rows = list(csv.reader(io.StringIO(body)))
        self.assertEqual(rows[0], ["Severity", "Count"])
        self.assertEqual([row[0] for row in rows[1:]],
                         ["Critical", "Important", "Moderate", "Low", "Unclassified", "None"])
        self.assertEqual(sum(int(row[1]) for row in rows[1:]), COMPUTERS)
        _, headers, whole = client.get("page=Main&ExportCSV=1")
        self.assertEqual(headers.get("Content-disposition"), "attachment; filename=Overview.csv")
        table = list(csv.reader(io.StringIO(whole)))
        self.assertIn(["Total Number Of Computers: ", str(COMPUTERS), "   ",
                       "Relevant Patchels Per Computer (average): ", "0.00"], table)
        _, _, weeks = client.get("page=Main&Partition=CT&graphDetails=1&ExportCSV=1&TimePeriod=Week")
        weekly = list(csv.reader(io.StringIO(weeks)))
        self.assertEqual(weekly[0], ["Time", "Total"])
        self.assertEqual(weekly[-1][1], str(COMPUTERS))

        self.open("webreports?page=Main")
        self.log_out()
        self.driver.delete_cookie("wruistyle")

    def test_every_chart_kind_draws(self):
        page = os.path.join(self.deployment.root, "www", "chartsamples.html")
        subprocess.run([self.deployment.tool("WebReports", "Pages", "Overview", "vntchartsamples"), page], check=True)
        self.script_errors()
        self.open("chartsamples.html")
        self.assert_charts_drawn(["bar", "pie", "lineGraph", "areaGraph", "TI", "CT", "CV"])
        self.assertEqual(self.script_errors(), [])
        self.screenshot("chart-kinds")
        # The range selector of a time chart draws the chosen range.
        from selenium.webdriver.support.ui import Select
        from selenium.webdriver.common.by import By
        Select(self.element(By.CSS_SELECTOR, "#TI select")).select_by_index(1)
        self.assert_charts_drawn(["TI"])
        self.assertEqual(self.script_errors(), [])

    def test_wrong_password_expired_and_forged_sessions_are_refused(self):
        self.ensure_administrator()
        self.open("webreports?page=CreateNewReport")
        self.login_in_browser("admin", PASSWORD + "x")
        self.wait_for(lambda: "Invalid username or password." in self.page(), what="the refusal")
        # No login cookie; the browser may keep the cookie by which an
        # earlier login of it is known (VNTReportsLoginBrowser).
        self.assertEqual([cookie["name"] for cookie in self.driver.get_cookies()
                          if cookie["name"] != "VNTReportsLoginBrowser"], [])

        # The refusal shows the form again; the next login fills that one.
        self.login_in_browser("ADMIN", PASSWORD)  # names compare without regard to case
        self.wait_for(lambda: "Please choose a report type" in self.page())
        self.deployment.sql("update SESSION set ExpirationTime = 1")
        self.open("webreports?page=CreateNewReport")
        self.assertIn("Please enter your username and password", self.page())

        self.driver.delete_all_cookies()
        self.open("")
        for name, value in (("VNTReportsLoginUsername", "admin"),
                            ("VNTReportsLoginSession", secrets.token_hex(32))):
            self.driver.add_cookie({"name": name, "value": value, "path": "/"})
        self.open("webreports?page=CreateNewReport")
        self.assertIn("Please enter your username and password", self.page())
        self.driver.delete_all_cookies()

    # ---- hostile inputs ----

    HOSTILE = [
        "<script>alert(1)</script>",
        "\"><img src=x onerror=alert(1)>",
        "'; drop table USERS; --",
        "' or '1'='1",
        "javascript:alert(1)",
        "\r\nSet-Cookie: injected=1",
        "A" * 100000,
        "%00%ff%",
        "-1",
        "99999999999999999999",
    ]
    PARAMETERS = ["page", "ReportName", "ReportType", "navHistoryIndex", "SortColumn", "ColumnSortOrder", "fwdpage",
                  "Username", "Password", "LogoutRequest", "progressID", "urlID", "ClearHistory", "SavedReportCode",
                  "ReportID", "PrintableVersion", "ExportCSV", "FilterName", "NewUserUsername", "any<b>name",
                  "ResultPage", "ComputerNameBegins"]
    # Parameters of the computer table, sent to the All Computers report.
    TABLE_PARAMETERS = ("SortColumn", "ColumnSortOrder", "ResultPage", "ComputerNameBegins")
    # Parameters of the custom report page, sent to it as well.
    CUSTOM_REPORT_PARAMETERS = ("CustomReportID", "ReportID", "navHistoryIndex", "EditReport", "OldSavedFilterName")

    def assert_harmless(self, status, headers, body, payload):
        self.assertIn(status, (200,), body[:500])
        for raw in ("<script>alert(1)</script>", "<img src=x onerror"):
            self.assertNotIn(raw, body)
        self.assertNotIn("injected=1", headers.get("Set-Cookie", ""))
        self.assertTrue(self.deployment.alive())

    def test_hostile_inputs_change_nothing_and_are_shown_escaped(self):
        self.ensure_administrator()
        users_before = self.deployment.sql("select count(*) from USERS")
        tables_before = self.deployment.sql("select count(*) from pg_tables where schemaname = current_schema()")
        visitor = Client(self.deployment.url)
        member = Client(self.deployment.url)
        status, _, body = member.login()
        self.assertIn("createForm", body if "createForm" in body else member.get("page=CreateNewReport")[2])
        cases = [(name, None) for name in self.PARAMETERS]
        cases += [(name, "CustomReport") for name in self.CUSTOM_REPORT_PARAMETERS]
        for client in (visitor, member):
            for name, page in cases:
                for payload in self.HOSTILE:
                    fields = {name: payload}
                    if page:
                        fields["page"] = page
                    elif name in self.TABLE_PARAMETERS:
                        fields.update(page="CreateNewReport2", ReportType="sc")
                    elif name != "page":
                        fields["page"] = "CreateNewReport2" if name == "ReportType" else "CreateNewReport"
                    query = urllib.parse.urlencode(fields)
                    if len(query) < 8000:
                        self.assert_harmless(*client.get(query), payload)
                    self.assert_harmless(*client.post(fields), payload)
                    if client is member and name in ("LogoutRequest", "Username"):
                        member.login()  # a logout, or a failed login, ended the session
        self.assertEqual(self.deployment.sql("select count(*) from USERS"), users_before)
        self.assertEqual(self.deployment.sql("select count(*) from pg_tables where schemaname = current_schema()"),
                         tables_before)
        # A page name with markup is shown as text on the "Unknown Page" page.
        _, _, body = member.get("page=%3Cb%3Ex")
        self.assertIn("Unknown page: &lt;b&gt;x", body)
        # A saved report that does not exist is said so on the custom report page.
        self.assertIn("The report could not be found.", member.get("page=CustomReport&ReportID=1")[2])
        # The member's session still works after all that.
        self.assertIn("createForm", member.get("page=CreateNewReport")[2])

    def test_hostile_xml_bodies_before_login(self):
        secret = "SECRET-" + secrets.token_hex(8)
        secret_path = os.path.join(self.deployment.root, "secret.txt")
        with open(secret_path, "w") as out:
            out.write(secret)
        envelope = ("<?xml version=\"1.0\"?>{doctype}<SOAP-ENV:Envelope "
                    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                    "<GetRelevanceResult><relevanceExpr>{value}</relevanceExpr><username>{value}</username>"
                    "<password>x</password></GetRelevanceResult></SOAP-ENV:Body></SOAP-ENV:Envelope>")
        laughs = "<!ENTITY l0 \"lol\">" + "".join(
            "<!ENTITY l%d \"%s\">" % (i, ("&l%d;" % (i - 1)) * 10) for i in range(1, 11))
        cases = [
            ("nested a megabyte deep", "<?xml version=\"1.0\"?>" + "<a>" * 350000),
            ("nested a megabyte deep, closed", "<SOAP-ENV:Envelope>" + "<a>" * 150000 + "</a>" * 150000 +
             "</SOAP-ENV:Envelope>"),
            ("just past the depth bound", "<?xml version=\"1.0\"?>" + "<a>" * 257 + "</a>" * 257),
            ("many elements", "<?xml version=\"1.0\"?><r>" + "<e/>" * 250000 + "</r>"),
            ("external entity", envelope.format(
                doctype="<!DOCTYPE SOAP-ENV:Envelope [<!ENTITY s SYSTEM \"file://%s\">]>" % secret_path,
                value="&s;")),
            ("external parameter entity", envelope.format(
                doctype="<!DOCTYPE SOAP-ENV:Envelope [<!ENTITY %% p SYSTEM \"file://%s\"> %%p;]>" % secret_path,
                value="x")),
            ("external subset", envelope.format(
                doctype="<!DOCTYPE SOAP-ENV:Envelope SYSTEM \"file://%s\">" % secret_path, value="x")),
            ("entity bomb", envelope.format(doctype="<!DOCTYPE SOAP-ENV:Envelope [%s]>" % laughs, value="&l10;")),
        ]
        visitor = Client(self.deployment.url)
        for name, body in cases:
            with self.subTest(name):
                status, _, page = visitor.request("webreports", body.encode("latin-1"),
                                                  {"Content-Type": "text/xml"})
                self.assertTrue(self.deployment.alive())
                self.assertNotIn(secret, page)
                self.assertLess(len(page), 1 << 20)
                # An ordinary page is answered after it.
                status, _, page = visitor.get("page=CreateNewReport")
                self.assertEqual(status, 200)
                self.assertIn("Username", page)
        self.assertTrue(self.deployment.alive())

    def test_broken_multipart_bodies(self):
        self.ensure_administrator()
        member = Client(self.deployment.url)
        member.login()
        part = ("--B\r\nContent-Disposition: form-data; name=\"page\"\r\n\r\nCreateNewReport\r\n")
        bodies = [
            ("multipart/form-data; boundary=B", part + "--B--\r\n"),  # whole: the Create Report page
            ("multipart/form-data; boundary=B", part),                 # no closing delimiter
            ("multipart/form-data; boundary=B", part[:30]),            # cut inside the headers
            ("multipart/form-data; boundary=\"B\"", part + "--B--"),   # quoted boundary
            ("multipart/form-data", part),                             # no boundary: read as form text
            ("multipart/form-data; boundary=", "--\r\n\r\n"),
            ("multipart/form-data; boundary=B", "--B\r\n" + "x" * 200000),
            ("multipart/form-data; boundary=B",
             "--B\r\nContent-Disposition: form-data; name=\"<script>alert(1)</script>\"\r\n\r\n<script>alert(1)</script>"
             "\r\n--B\r\nContent-Disposition: form-data; name=\"page\"\r\n\r\n<script>alert(1)</script>\r\n--B--"),
        ]
        for index, (content_type, body) in enumerate(bodies):
            status, headers, page = member.request("webreports", body.encode("latin-1"), {"Content-Type": content_type})
            self.assert_harmless(status, headers, page, body)
            if index in (0, 3):
                self.assertIn("createForm", page)
        # A body over the limit is refused before it is read.
        status, _, page = member.request("webreports", b"x" * (33 * 1024 * 1024),
                                         {"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(status, 200)
        self.assertIn("The request is too large.", page)
        self.assertTrue(self.deployment.alive())


class MisnamedReportingDatabaseTest(unittest.TestCase):
    """The server started with a reporting database that does not exist (a
    misnamed LocalDBDatabase): it says at once, on one line, that it cannot
    log into that database and why, never that no user exists, and shows no
    set-up code, which could create no administrator."""

    def test_the_start_says_the_database_cannot_be_read(self):
        deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        self.addCleanup(deployment.stop)
        deployment.database = "wr_misnamed_" + secrets.token_hex(6)
        deployment.start(create_database=False)
        line = wait_for_log(deployment.status_log, r"is not ready: it cannot log into the reporting database .*",
                            "the server's line on the database it cannot log into", process=deployment.process)
        self.assertIn(deployment.database, line)
        self.assertRegex(line, r'database "%s" does not exist' % deployment.database)
        with open(deployment.status_log, errors="replace") as log:
            said = log.read()
        self.assertNotIn("No user exists yet", said)
        self.assertNotIn("set-up code", said)
        self.assertNotIn("class ", said)

def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    if not browser_available():
        print("skipped: no headless chromium with chromium-driver and python3-selenium")
        return 77
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
