#!/usr/bin/env python3
"""The Active Directory value page of the filter pages against
VNTWebReportsServer, over an enterprise database whose computers report
their Active Directory paths through the filling service, as agents do:
six with the paths of a real directory (two domains, nested containers, an
escaped comma and an apostrophe in a name, an empty component) and one with
a path of 3,962 components, the longest text the results table holds.

- The page ("FilterValueFrame", class "Computer Active Directory") stays
  small for an administrator and for a read-only user: every container
  written once (before: 363 MB for the one deep path), the deep path shown
  down to its 100th container, with the sentence that says so.
- The real paths are on the page as before: the containers the page's
  script puts together from its components are exactly the paths' own
  suffixes, each a select under its parent, labelled by its value as a
  person reads it (an escaped comma as a comma); the choices a request
  names, an empty component's among them, come back chosen.
- In headless chromium (when installed): each line is indented by as many
  spaces as before (6, and 4 more a level); choosing Include and Exclude
  keeps a branch consistent, and "+" posts the chosen containers' paths
  exactly as the filter reads them: the filter names them and All
  Computers shows their computers. The deep path's last container shown
  filters its computer as well.

Usage: WebReportsActiveDirectoryTest.py --build BUILD_DIR --source SOURCE_DIR"""

import html
import os
import re
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment  # noqa: E402
from browser_support import BrowserTestCase, browser_available, make_driver  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from WebReportsServerTest import Client  # noqa: E402
from WebReportsCrossUserTest import PASSWORD, UserClient  # noqa: E402

ARGUMENTS = None
# The action site's property the paths are reported as.
AD_PROPERTY = 40
REAL_PATHS = ["CN=SIM-1000,OU=Desktops,OU=Sales,DC=corp,DC=example,DC=com",
              "CN=SIM-1001,OU=Laptops,OU=Sales,DC=corp,DC=example,DC=com",
              "CN=SIM-1002,OU=Desktops,OU=Engineering,DC=corp,DC=example,DC=com",
              "CN=SIM-1003,OU=Servers,OU=O'Neil\\, Partners,DC=corp,DC=example,DC=com",
              "CN=SIM-1004,OU=Workstations,DC=lab,DC=example,DC=net",
              "CN=SIM-1005,,OU=Kiosks,DC=lab,DC=example,DC=net"]
# The computer of the deep path, after those of the real ones.
DEEP_COMPUTER = "SIM-%d" % (1000 + len(REAL_PATHS))
# 3,962 components in 7,935 bytes, the longest text the results table holds.
DEEP_PATH = ",".join(["CN=SIM1"] + ["a"] * 3960 + ["DC=corp"])
DEEPEST_LEVEL = 100
PAGE = "page=FilterValueFrame&FilterClassSelect=Computer%20Active%20Directory"


def components(path):
    """The components of a path, split at commas not escaped."""
    return re.split(r"(?<!\\),", path)


def expected_containers(name):
    """The containers of a distinguished name as the page shows them: every
    suffix after the computer's own component (a trailing "DC=com" part of
    the first level's), down to the deepest level shown."""
    parts = components(name)[1:]
    tail = 1 if parts[-1].lower() == "dc=com" else 0
    depth = len(parts) - tail
    return {",".join(parts[depth - level:]) for level in range(1, min(depth, DEEPEST_LEVEL) + 1)}


def add_paths(texts):
    """The generated reports of the computers, each with its path."""
    for index, text in enumerate(texts):
        section = text.index("SiteSubType: RetrievedProperties")
        end = text.index("===\n", section)
        path = REAL_PATHS[index] if index < len(REAL_PATHS) else DEEP_PATH
        texts[index] = text[:end] + "%d: %s\n" % (AD_PROPERTY, path) + text[end:]


def page_containers(page):
    """The containers' paths as the page's script puts them together from
    its components (ADPath), by select: {select id: path}."""
    parents = {}
    for found in re.finditer(r"childNodes\['(ad\d+)'\] = new Array\( '(ad\d+|)'", page):
        parents[found.group(1)] = found.group(2)
    escapes = {"n": "\n", "r": "\r"}
    names = {found.group(1): re.sub(r"\\(.)", lambda escape: escapes.get(escape.group(1), escape.group(1)),
                                    found.group(2))
             for found in re.finditer(r"adComponents\['(ad\d+)'\] = '((?:[^'\\]|\\.)*)';", page)}
    paths = {}
    for select in parents:
        parts = []
        node = select
        while node:
            parts.append(names[node])
            node = parents[node]
        paths[select] = ",".join(parts)
    return paths


class ActiveDirectoryPageTest(BrowserTestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        try:
            cls.deployment.add_enterprise_database("Main", len(REAL_PATHS) + 1, edit_reports=add_paths)
            # The action site's property of the paths, named as the reserved
            # property is, as the console defines the others.
            cls.deployment.enterprise_sql(
                "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
                "ContentType, Name, Fields) select %d, IsPatchel, Version, ParentID, CreationTime, UserName, "
                "ContentType, 'Active Directory Path', Fields from LOCAL_OBJECT_DEFS where ID = 1 and IsPatchel = 0"
                % AD_PROPERTY)
            cls.deployment.enterprise_sql(
                "insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) select Sitename, %d, "
                "IsPatchel, LatestVersion, FirstVersion from VERSIONS where ID = 1 and IsPatchel = 0 and "
                "Sitename = 'ActionSite'" % AD_PROPERTY)
            cls.deployment.start()
            Client(cls.deployment.url).create_first_administrator(cls.deployment.setup_code(), "admin", PASSWORD)
            cls.admin = UserClient(cls.deployment.url)
            cls.admin.post_change({"page": "AdministerUsers", "newUserFormSubmit": "1", "NewUserUsername": "reader",
                                   "NewUserPassword": PASSWORD, "NewUserPassword2": PASSWORD, "UserClass": "normal",
                                   "ReadOnlyUser": "1"})
            cls.reader = UserClient(cls.deployment.url, "reader")
        except BaseException:
            cls.deployment.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.deployment.stop()

    def value_page(self, client):
        """The page once the database has loaded; its size and time are
        printed."""
        def loaded():
            began = time.monotonic()
            status, _, page = client.get(PAGE)
            return status == 200 and "Desktops" in page and (page, time.monotonic() - began)
        page, seconds = self.wait_for(loaded, 120, "the value page with the paths")
        print("the Active Directory value page for %s: %d bytes in %.3f s" % (client.name, len(page), seconds),
              file=sys.stderr)
        return page

    def test_the_page_writes_each_container_once(self):
        self.assertEqual(self.deployment.enterprise_sql(
            "select octet_length(ResultsText) from QUESTIONRESULTS where AnalysisID = %d and ComputerID = %d"
            % (AD_PROPERTY, 1000 + len(REAL_PATHS))), str(len(DEEP_PATH) + 1))
        expected = set()
        for name in REAL_PATHS + [DEEP_PATH]:
            expected |= expected_containers(name)
        for client in (self.admin, self.reader):
            page = self.value_page(client)
            # Before: 363,264,999 bytes.
            self.assertLess(len(page), 512 * 1024)
            self.assertTrue("1 Active Directory paths are deeper than 100 containers" in page)
            containers = page_containers(page)
            self.assertEqual(set(containers.values()), expected)
            self.assertEqual(len(containers), len(expected))
            for select in containers:
                self.assertEqual(len(re.findall(r'<SELECT name="" SIZE=1 ID="%s"' % select, page)), 1)
            # The labels: the component's value as a person reads it
            # (before, "O'Neil\\, Partners" with its escape).
            for label in ("Desktops", "Laptops", "Engineering", "O'Neil, Partners", "Workstations", "example",
                          "Kiosks"):
                if " %s&nbsp;&nbsp;" % label not in page and ">%s&nbsp;&nbsp;" % label not in page:
                    self.fail("no label %s on the page" % label)
            self.assertNotIn("O'Neil\\, Partners&nbsp;", page)

    def test_the_choices_a_request_names_come_back_chosen(self):
        """Before, a container of an empty component lost its comma and its
        choice came back as none."""
        self.value_page(self.admin)
        chosen = {"1,OU=Kiosks,DC=lab,DC=example,DC=net": "Include",
                  "2OU=O'Neil\\, Partners,DC=corp,DC=example,DC=com": "Exclude",
                  "1OU=Servers,OU=O'Neil\\, Partners,DC=corp,DC=example,DC=com": "Include"}
        query = PAGE + "&" + urllib.parse.urlencode([("ADOption", option) for option in chosen])
        _, _, page = self.admin.get(query)
        containers = page_containers(page)
        for option in chosen:
            select = next((s for s, path in containers.items() if path == option[1:]), None)
            self.assertIsNotNone(select, option)
            found = re.search(r'<SELECT name="([^"]*)" SIZE=1 ID="%s".*?</SELECT>' % select, page, re.DOTALL)
            self.assertEqual(found.group(1), "ADOption", option)
            selected = [html.unescape(value) for value, mark in re.findall(r'value="([^"]*)"( selected)?',
                                                                            found.group(0)) if mark]
            self.assertEqual(selected, [option])

    def test_a_choice_posts_its_path_as_the_filter_reads_it(self):
        if not browser_available():
            self.skipTest("no headless browser (chromium, chromedriver, python3-selenium)")
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
        self.value_page(self.admin)
        self.driver = make_driver()
        try:
            self.open_url(self.deployment.url + "webreports?page=CreateNewReport")
            self.element(By.NAME, "Username").send_keys("admin")
            self.element(By.NAME, "Password").send_keys(PASSWORD)
            self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit]"),
                                lambda: "wr_logout" in self.page(), what="the login")
            self.open_url(self.deployment.url + "webreports?" + PAGE)
            containers = page_containers(self.page())
            select_of = {path: select for select, path in containers.items()}
            # Open the branch to Desktops under Sales and choose.
            desktops = "OU=Desktops,OU=Sales,DC=corp,DC=example,DC=com"
            for path in ("DC=example,DC=com", "DC=corp,DC=example,DC=com", "OU=Sales,DC=corp,DC=example,DC=com"):
                self.driver.find_element(By.ID, select_of[path] + "divimg").click()
            self.save_screenshot(ARGUMENTS.build, "active-directory-open")
            # Each line's indentation is as wide as 6 spaces and 4 more a
            # level, as the spaces written before were.
            widths = self.driver.execute_script("""
                var out = [];
                document.querySelectorAll('span[style*="tab-size"]').forEach(function (span) {
                  var spaces = parseInt(span.style.tabSize, 10);
                  var probe = document.createElement('span');
                  probe.innerHTML = new Array(spaces + 1).join('&nbsp;');
                  span.parentNode.insertBefore(probe, span);
                  var shown = span.getBoundingClientRect().width, expected = probe.getBoundingClientRect().width;
                  probe.remove();
                  if (span.offsetParent !== null) out.push([spaces, shown, expected]);
                });
                return out;""")
            self.assertTrue(widths)
            for spaces, shown, expected in widths:
                self.assertAlmostEqual(shown, expected, delta=1.0, msg="%d spaces" % spaces)
            self.assertEqual(sorted({spaces for spaces, _, _ in widths}), [6, 10, 14, 18])

            engineering = "OU=Engineering,DC=corp,DC=example,DC=com"
            corp = "DC=corp,DC=example,DC=com"
            Select(self.driver.find_element(By.ID, select_of[corp])).select_by_visible_text("Include")
            # A choice below sets its parents of the other kind back to None.
            Select(self.driver.find_element(By.ID, select_of[desktops])).select_by_visible_text("Exclude")
            self.assertEqual(Select(self.driver.find_element(By.ID, select_of[corp])).first_selected_option.text,
                             "None")
            Select(self.driver.find_element(By.ID, select_of[desktops])).select_by_visible_text("Include")
            Select(self.driver.find_element(By.ID, select_of[engineering])).select_by_visible_text("Exclude")
            named = self.driver.execute_script(
                "return Array.from(document.getElementsByName('ADOption')).map(function (s) { return s.value; });")
            self.assertEqual(sorted(named), sorted(["1" + desktops, "2" + engineering]))
            self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=button][onclick*='filterPropertyForm']"),
                                lambda: "Save Filter" in self.page())
            page = self.page()
            for line in ("Include Active Directory Path: " + desktops, "Exclude Active Directory Path: " + engineering):
                self.assertTrue(line in page, "%s is not in the filter: %s" % (line, page[-3000:]))
            self.save_screenshot(ARGUMENTS.build, "active-directory-chosen")
        finally:
            self.driver.quit()
            self.driver = None
        # The posted values select the computers, as the filter reads them.
        for option, computers in (("1" + desktops, ["SIM-1000"]), ("2" + engineering, ["SIM-1000", "SIM-1001",
                                                                                      "SIM-1003", "SIM-1004",
                                                                                      "SIM-1005", DEEP_COMPUTER])):
            self.assertEqual(self.all_computers(option), computers, option)
        # The deep path's last container shown selects its computer.
        deepest = ",".join(["a"] * (DEEPEST_LEVEL - 1) + ["DC=corp"])
        self.assertIn(deepest, containers.values())
        self.assertEqual(self.all_computers("1" + deepest), [DEEP_COMPUTER])

    def all_computers(self, option):
        _, _, page = self.admin.get(urllib.parse.urlencode({"page": "CreateNewReport2", "ReportType": "sc",
                                                            "ADOption": option}))
        return sorted(set(re.findall(r">(SIM-\d+)</a>", page)))


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
