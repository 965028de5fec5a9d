#!/usr/bin/env python3
"""The report pages over Patchels, actions and issues in a real headless
browser (Debian chromium and chromium-driver through python3-selenium),
over VNTWebReportsServer reporting on an enterprise database of generated
computers, each with a result of every Patchel of a generated site, filled
through the filling service's passes:

- from the Overview's links: a top issue's single Patchel page and the
  progress of the top issues;
- from the Create Report page: Action Summary, the Patchel list, Issue
  Compliance for a chosen Patchel, and the Patchel history and relevant
  issue history with their charts drawn;

each without a script error in the browser's console, with a screenshot
under the build folder's WebReports/Server/Tests/screenshots; and the
"javascript:" links, whose calls take their texts as script strings: the
settings page's Validate link of a database whose name would end its string
and run the rest opens the check of that very name and runs nothing else,
and a Patchel's View Description link opens that Patchel's description with
its identifier as the page's own links carry it; the description window of a
Patchel whose message links its action loads everything it names (no
console error, no 404), styled, with the action's sentence once and no
link to a content part that no browser opens.

Usage: WebReportsReportPagesTest.py --build BUILD_DIR --source SOURCE_DIR
Exit status 77 (skipped) when no headless browser is installed."""

import os
import re
import sys
import unittest
from urllib.parse import parse_qs, urlparse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_support import BrowserTestCase, browser_available, make_driver  # noqa: E402
from webreports_deployment import Deployment  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402

ARGUMENTS = None
PASSWORD = "report-pages-7"
# What a database's name would run in the Validate link's script: a mark
# that outlives the document (the script's last value would replace it).
HOSTILE_DATABASE_NAME = "x');sessionStorage.setItem('vntInjected','1');('"
COMPUTERS = 12
PATCHELS = 6
DEPLOY_SENTENCE = "Click here to deploy this action."
# The fields of a described Patchel (escaped for the Fields XML), as the site
# loader stores a description whose message links its action.
DESCRIBED_FIELDS = "".join(
    "<Fields><Name>%s</Name><Number>0</Number><Contents>%s</Contents></Fields>" % field for field in (
        ("Message", "&lt;P&gt;A newer version closes a hole.&lt;/P&gt;&lt;P&gt;&lt;A HREF=&quot;cid:Action1&quot;&gt;"
                    "Click here&lt;/A&gt; to deploy this action.&lt;/P&gt;"),
        ("content-id", "Action1"), ("ActionType", "application/x-Patchel-Windows-Shell"),
        ("ActionScript", "echo updating")))


class ReportPagesBrowserTest(BrowserTestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        try:
            cls.deployment.add_enterprise_database("Main", COMPUTERS, PATCHELS)
            # The Overview's top issues are the critical and important ones.
            count = "<Fields><Name>__FieldCount</Name><Number>0</Number><Contents>%d</Contents></Fields>"
            cls.deployment.enterprise_sql(
                "update EXTERNAL_OBJECT_DEFS set Fields = convert_to(replace(convert_from(Fields, 'UTF8'), '%s', "
                "'<Fields><Name>Source Severity</Name><Number>0</Number><Contents>Critical</Contents></Fields>%s'), "
                "'UTF8') where IsPatchel = 1" % (count % 3, count % 4))
            # Patchel 1 described as a site's content describes one: its
            # message carries its action's own link, and the action is
            # listed (as the site loader stores a description).
            cls.deployment.enterprise_sql(
                "update EXTERNAL_OBJECT_DEFS set Fields = convert_to(replace(convert_from(Fields, 'UTF8'), '%s', "
                "'%s%s'), 'UTF8') where IsPatchel = 1 and ID = 1" % (count % 4, DESCRIBED_FIELDS, count % 8))
            # The generated site's masthead, signed under an enterprise root
            # the server trusts, so that the session takes its Patchels.
            cls.deployment.trust_generated_site()
            # The sample of the relevant issue counts a server takes now and then.
            cls.deployment.enterprise_sql("select update_historical_counts()")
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

    # ---- the browser ----
    def open(self, path):
        self.open_url(self.deployment.url + path)

    def screenshot(self, name):
        self.save_screenshot(ARGUMENTS.build, name)

    def assert_chart_drawn(self, chart_id):
        self.assert_charts_drawn([chart_id])

    def log_in(self):
        """The first administrator, made with the set-up code, logged in."""
        from selenium.webdriver.common.by import By
        self.open("")
        if "create your initial administrative user" in self.page():
            self.element(By.NAME, "SetupCode").send_keys(self.deployment.setup_code())
            self.element(By.NAME, "NewUserUsername").send_keys("admin")
            self.element(By.NAME, "NewUserPassword").send_keys(PASSWORD)
            self.element(By.NAME, "NewUserPassword2").send_keys(PASSWORD)
            self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit]"), lambda: "wr_logout" in self.page(),
                                what="the first administrator")
        # The database loads in the background; until then no computer shows.
        self.open_until(self.deployment.url + "webreports?page=Main",
                        lambda: "%d Computers Total" % COMPUTERS in self.page()
                        and "page=SinglePatchelReport" in self.page(), what="the computers and their top issues")

    def click(self, element, condition):
        self.click_and_wait(element, condition)

    def choose_report(self, code, title):
        """Opens a report type from the Create Report page (the navigation's
        link) and gets to its form or result."""
        from selenium.webdriver.common.by import By
        self.open("webreports?page=Main")
        self.click(self.element(By.CSS_SELECTOR, "a[href*='page=CreateNewReport']"),
                   lambda: "Please choose a report type" in self.page())
        radio = self.element(By.CSS_SELECTOR, "input[type=radio][name=ReportType][value=%s]" % code)
        radio.click()
        self.click(self.element(By.CSS_SELECTOR, "input[type=submit][value=Next]"),
                   lambda: title in self.driver.title)

    def test_report_pages_open_from_the_overview_and_the_create_report_page(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
        self.log_in()
        self.script_errors()

        # A top issue of the Overview: its single Patchel page.
        self.open("webreports?page=Main")
        links = self.driver.find_elements(By.CSS_SELECTOR, "a[href*='page=SinglePatchelReport']")
        self.assertTrue(links, "the Overview lists no top issue")
        name = links[0].text
        self.click(links[0], lambda: "Patchel" in self.driver.title)
        body = self.driver.find_element(By.TAG_NAME, "body").text
        self.assertIn(name, body)
        self.assertIn("Current Report", body)
        self.assertEqual(self.script_errors(), [])
        self.screenshot("single-patchel")

        # The progress of the top issues, from the Overview's link.
        self.open("webreports?page=Main")
        self.click(self.element(By.PARTIAL_LINK_TEXT, "Show Progress of Top 10"),
                   lambda: "Progress of Top 10" in self.driver.title)
        self.assertIn("Computers Total.", self.page())
        self.assertEqual(self.script_errors(), [])
        self.screenshot("patchel-progress")

        # Action Summary and the Patchel list from the Create Report page.
        # The generated deployment defines no actions (its reports only name
        # them), so the form says so and the summary counts none.
        self.choose_report("as", "Action Summary")
        self.assertIn("No actions have been performed.", self.page())
        self.assertEqual(self.script_errors(), [])
        self.open("webreports?page=ActionSummaryReport")
        self.wait_for(lambda: self.driver.title.startswith("Action Summary"))
        self.assertIn("(0 actions found.", self.page())
        self.assertEqual(self.script_errors(), [])
        self.screenshot("action-summary")
        self.choose_report("tf", "Patchels")
        self.assertIn("(%d Patchels found." % PATCHELS, self.page())
        self.assertEqual(self.script_errors(), [])
        self.screenshot("patchel-list")

        # Issue Compliance for one chosen Patchel of the form.
        self.choose_report("vc", "Create Issue Compliance")
        self.wait_for(lambda: len(Select(self.driver.find_element(By.ID, "PatchelParamID")).options) > 0)
        Select(self.driver.find_element(By.ID, "PatchelParamID")).select_by_index(0)
        self.click(self.element(By.CSS_SELECTOR, "input[type=submit][value=Next]"),
                   lambda: self.driver.title.startswith("Issue Compliance"))
        self.assertIn("Patch Deployment", self.page())
        self.assertIn("(%d issues found." % COMPUTERS, self.page())
        self.assertEqual(self.script_errors(), [])
        self.screenshot("issue-compliance")

        # The Patchel history of two chosen Patchels, by hour: its area chart.
        self.choose_report("ft", "Create Patchel History")
        self.wait_for(lambda: len(Select(self.driver.find_element(By.ID, "PatchelParamID")).options) > 1)
        chooser = Select(self.driver.find_element(By.ID, "PatchelParamID"))
        chooser.select_by_index(0)
        chooser.select_by_index(1)
        self.driver.find_element(By.ID, "hour").click()
        self.click(self.element(By.CSS_SELECTOR, "input[type=submit][value=Next]"),
                   lambda: self.driver.title.startswith("Patchel History"))
        self.assert_chart_drawn("lineGraph")
        self.assertIn("data point", self.page())
        self.assertEqual(self.script_errors(), [])
        self.screenshot("patchel-history")

        # The relevant issue history: the period form, then its line chart.
        self.choose_report("fh", "Create Relevant Issue History")
        self.click(self.element(By.CSS_SELECTOR, "input[type=submit][value=Next]"),
                   lambda: self.driver.title.startswith("Relevant Issue History"))
        self.assert_chart_drawn("lineGraph")
        self.assertIn("data point", self.page())
        self.assertEqual(self.script_errors(), [])
        self.screenshot("relevant-issue-history")

    def test_script_links_take_their_texts_as_script_strings(self):
        from selenium.webdriver.common.by import By
        self.log_in()

        # A database listed under a name whose quote and parentheses would
        # end the script string of its Validate link and run the rest
        # (switched off: the server never connects to it).
        self.deployment.list_enterprise_database(HOSTILE_DATABASE_NAME, "wr_absent", enabled=False)
        self.open_until(self.deployment.url + "webreports?page=Settings", lambda: "vntInjected" in self.page(),
                        what="the settings page listing the database")
        validate = [link for link in self.driver.find_elements(By.LINK_TEXT, "Validate")
                    if "vntInjected" in (link.get_attribute("href") or "")]
        self.assertEqual(len(validate), 1, self.page_start())
        address = self.popup_address(validate[0], "page=CheckConnections")
        self.assertEqual(parse_qs(urlparse(address).query)["RemoteDB"], [HOSTILE_DATABASE_NAME])
        self.assertIsNone(self.driver.execute_script("return sessionStorage.getItem('vntInjected');"))
        self.assertIn("Database Settings", self.driver.title)
        # The check's page shows a failed connection with an image the
        # server's files do not hold.
        self.assertEqual([error for error in self.script_errors() if "/x.bmp " not in error], [])

        # A Patchel's View Description link: the description of that
        # Patchel, its identifier in the address as the page's own links
        # carry it.
        self.open("webreports?page=Main")
        self.click(self.element(By.CSS_SELECTOR, "a[href*='page=SinglePatchelReport']"),
                   lambda: "Patchel" in self.driver.title)
        identifier = parse_qs(urlparse(self.driver.current_url).query)["PatchelID"]
        name = re.search('"(.*)"', self.driver.title).group(1)
        address = self.popup_address(self.element(By.LINK_TEXT, "View Description"), "page=PatchelDescription",
                                     lambda: self.driver.title.startswith(name + " - "))
        self.assertEqual(parse_qs(urlparse(address).query)["PatchelID"], identifier)
        self.assertEqual(self.script_errors(), [])

    def test_the_description_window_loads_what_it_names_and_shows_each_action_once(self):
        from selenium.webdriver.common.by import By
        self.log_in()
        self.open("webreports?page=Main")
        link = [link for link in self.driver.find_elements(By.CSS_SELECTOR, "a[href*='page=SinglePatchelReport']")
                if link.get_attribute("href").endswith("%2f1")]
        self.assertTrue(link, "the Overview does not list Patchel 1")
        self.click(link[0], lambda: "Patchel" in self.driver.title)
        self.script_errors()
        page = self.driver.current_window_handle
        before = set(self.driver.window_handles)
        self.element(By.LINK_TEXT, "View Description").click()
        opened = self.wait_for(lambda: set(self.driver.window_handles) - before, what="the description window")
        self.driver.switch_to.window(opened.pop())
        try:
            self.wait_for(lambda: "page=PatchelDescription" in self.driver.current_url, what="the window's address")
            self.wait_for_page()
            frame = self.element(By.ID, "wr_customReportFrame")
            self.driver.switch_to.frame(frame)
            self.wait_for(lambda: "Actions" in self.page() or DEPLOY_SENTENCE in self.page(),
                          what="the description")
            self.wait_for(lambda: self.driver.execute_script("return document.readyState") == "complete",
                          what="the description's files")
            text = self.driver.find_element(By.TAG_NAME, "body").text
            # The sentence of the action once, where its author wrote it.
            self.assertEqual(text.count(DEPLOY_SENTENCE), 1, text)
            self.assertIn("A newer version closes a hole.", text)
            # No link that leads nowhere: "cid:" names a part of the site's
            # content, which no browser opens.
            self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "a[href^='cid:'], a[href^='CID:']"), [])
            # The style sheet the frame names is served; the site's content
            # comes without scripts.
            self.assertEqual(self.driver.execute_script(
                "return getComputedStyle(document.querySelector('h2.sectionHeader')).color"), "rgb(45, 79, 124)")
            self.assertEqual(self.driver.execute_script("return typeof EvaluateString"), "undefined")
            self.driver.switch_to.default_content()
            # Nothing of the window failed to load (a 404 is a console
            # error) and no script failed.
            self.assertEqual(self.script_errors(), [])
            self.screenshot("patchel-description")
        finally:
            self.driver.close()
            self.driver.switch_to.window(page)

    def popup_address(self, link, part, shown=None):
        """Clicks a link that opens a window, waits for the window's address
        (the part in it) and its page (and the condition there), closes it
        and comes back; the address."""
        page = self.driver.current_window_handle
        before = set(self.driver.window_handles)
        link.click()
        opened = self.wait_for(lambda: set(self.driver.window_handles) - before, what="the link's window")
        self.driver.switch_to.window(opened.pop())
        try:
            self.wait_for(lambda: part in self.driver.current_url, what="the window's address")
            self.wait_for_page()
            if shown is not None:
                self.wait_for(shown, what="the window's page")
            return self.driver.current_url
        finally:
            self.driver.close()
            self.driver.switch_to.window(page)


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    if not browser_available():
        print("skipped: no headless chromium with chromium-driver and python3-selenium")
        return 77
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
