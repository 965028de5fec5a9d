#!/usr/bin/env python3
"""The user and filter pages of VNTWebReportsServer over real sockets, a real
reporting database and an enterprise database of generated computers:

- every page that changes something (creating, editing or deleting a user, a
  password, privileges, the user options, preferences, saving and deleting a
  saved filter) is refused without the login's form token, with the token of
  another login, by a link (GET) carrying the right token, and by a user who
  may not make the change; then the same request, sent as its page sends it,
  makes the change;
- changing a password ends the user's other sessions; deleting a user ends
  its sessions and revokes its saved-report codes;
- in headless chromium (when installed): an administrator creates a user
  restricted by a saved filter, the user logs in, changes the password, sees
  only the computers of the filter, saves a filter of its own and logs out,
  with a screenshot of each step kept in the build folder.

Usage: WebReportsUsersFiltersTest.py --build BUILD_DIR --source SOURCE_DIR"""

import os
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment, form_token  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from browser_support import BrowserTestCase, browser_available, make_driver  # noqa: E402
from WebReportsServerTest import Client  # noqa: E402

ARGUMENTS = None
PASSWORD = "correct-horse-7"
REPORTS_KEY = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports"


class UserClient(Client):
    """A logged-in user with the form token of the login."""

    def __init__(self, base, name, password=PASSWORD):
        super().__init__(base)
        self.name = name
        status, _, page = self.login(name, password)
        assert "page=CreateNewReport" in page or status == 200, page
        self.token = self.fresh_token()

    def fresh_token(self):
        _, _, page = self.get("page=ChangePassword")
        return form_token(page)

    def post_change(self, fields, token=None):
        data = dict(fields)
        data["FormToken"] = self.token if token is None else token
        return self.post(data)

    def session_alive(self):
        _, _, page = self.get("page=EditUser2&UsernameToEdit=" + urllib.parse.quote(self.name))
        return "name=\"Username\"" not in page and "LoginForm" not in page


class WebReportsUsersFiltersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        try:
            cls.deployment.add_enterprise_database("Main", computers=12)
            cls.deployment.start()
            Client(cls.deployment.url).create_first_administrator(cls.deployment.setup_code())
        except BaseException:
            cls.deployment.stop()
            raise
        cls.admin = UserClient(cls.deployment.url, "admin")

    @classmethod
    def tearDownClass(cls):
        cls.deployment.stop()

    def sql(self, statement):
        return self.deployment.sql(statement)

    def create_user(self, name, password=PASSWORD, **privileges):
        fields = {"page": "AdministerUsers", "newUserFormSubmit": "1", "NewUserUsername": name,
                  "NewUserPassword": password, "NewUserPassword2": password, "UserClass": "normal"}
        fields.update(privileges)
        status, _, page = self.admin.post_change(fields)
        self.assertEqual(self.sql("select count(*) from USERS where Username = '%s'" % name), "1", page[-2000:])

    def registry_value(self, name):
        result = self.deployment.run([self.deployment.tool("Tools", "SettingsTool", "vntreg"), "get",
                                      REPORTS_KEY, name], check=False)
        return result.stdout.strip()

    def test_every_change_needs_the_logins_token_and_the_right_to_make_it(self):
        for name in ("alice", "bob", "carl", "zed"):
            self.create_user(name)
        alice = UserClient(self.deployment.url, "alice")
        self.sql("insert into SAVED_COLUMN_HEADINGS_FILTERS(FilterName, Username, Name, Value, Type, Direction, "
                 "CompareType) values ('Keep', 'admin', 'SiteFilter', 'Updates', 7, 1, 0)")
        hash_of = "select PasswordHash from USERS where Username = '%s'"
        cases = [
            # (what, fields, who may, how to tell it happened)
            ("create a user",
             {"page": "AdministerUsers", "newUserFormSubmit": "1", "NewUserUsername": "mallory",
              "NewUserPassword": "mallory-pw-1", "NewUserPassword2": "mallory-pw-1", "UserClass": "admin"},
             "admin", lambda: self.sql("select count(*) from USERS where Username = 'mallory'") == "1"),
            ("set another user's password",
             {"page": "ChangePassword2", "ChangePasswordUsername": "bob", "NewPassword": "bob-new-pw-1",
              "NewPassword2": "bob-new-pw-1"},
             "admin", (lambda before: lambda: self.sql(hash_of % "bob") != before)(self.sql(hash_of % "bob"))),
            ("make a user an administrator",
             {"page": "ChangePrivileges", "UsernameToEdit": "zed", "SubmittedForm": "1", "UserClass": "admin"},
             "admin", lambda: self.sql("select IsAdmin from USERS where Username = 'zed'") == "1"),
            ("switch the user options",
             {"page": "EditAllUsers", "formSubmitted": "1", "passwordRule": ".{7,255}",
              "passwordDescription": "seven", "allowUserFilter": "1"},
             "admin", lambda: self.registry_value("PasswordComplexityRegex").endswith(".{7,255}")),
            ("store preferences",
             {"page": "EditUserDefault2", "ResultsPerPage": "37", "SkipHour": "24", "StartPage": "Reports"},
             "alice", lambda: self.sql("select SettingValue from USER_DEFAULT_MISC where Username = 'alice' and "
                                       "UserSetting = 'ResultsPerPage'") == "37"),
            ("save a filter",
             {"page": "SaveFilterPage", "SaveFilter": "1", "FilterName": "Forged", "SiteFilterType": "Include",
              "SiteFilter": "Updates", "oldPage": "CreateNewReport"},
             "alice", lambda: self.sql("select count(*) from SAVED_COLUMN_HEADINGS_FILTERS where FilterName = "
                                       "'Forged'") != "0"),
            ("delete a saved filter",
             {"page": "DeleteFilter", "FilterToDelete": "Keep", "FilterCreator": "admin",
              "oldPage": "ManageFilters"},
             "admin", lambda: self.sql("select count(*) from SAVED_COLUMN_HEADINGS_FILTERS where FilterName = "
                                       "'Keep'") == "0"),
            ("delete a user",
             {"page": "DeleteUser", "UserToDelete": "bob", "ConfirmDeleteUser": "1"},
             "admin", lambda: self.sql("select count(*) from USERS where Username = 'bob'") == "0"),
        ]
        clients = {"admin": self.admin, "alice": alice}
        for what, fields, owner, happened in cases:
            with self.subTest(change=what):
                client = clients[owner]
                other = alice if owner == "admin" else self.admin
                client.token = client.fresh_token()
                other.token = other.fresh_token()
                self.assertFalse(happened(), "before anything was sent")
                attempts = [
                    ("no token", lambda: client.post(fields)),
                    ("another login's token", lambda: client.post_change(fields, other.token)),
                    ("a link with the right token",
                     lambda: client.get(urllib.parse.urlencode(dict(fields, FormToken=client.token)))),
                    ("the session token itself",
                     lambda: client.post_change(fields, next(c.value for c in client.cookies
                                                             if c.name == "VNTReportsLoginSession"))),
                ]
                if owner == "admin":
                    attempts.append(("a user who is no administrator", lambda: alice.post_change(fields)))
                for how, send in attempts:
                    status, _, page = send()
                    self.assertFalse(happened(), "%s: %s" % (how, page[-1500:]))
                status, _, page = client.post_change(fields)
                self.assertTrue(happened(), "sent as its page sends it: " + page[-1500:])
        # Another user's password stays closed to a normal user, old password or not.
        carl_before = self.sql(hash_of % "carl")
        alice.token = alice.fresh_token()
        alice.post_change({"page": "ChangePassword2", "ChangePasswordUsername": "carl", "OldPassword": PASSWORD,
                           "NewPassword": "x-x-x-x-1", "NewPassword2": "x-x-x-x-1"})
        self.assertEqual(self.sql(hash_of % "carl"), carl_before)
        self.registry_set_rule_back()

    def registry_set_rule_back(self):
        self.admin.token = self.admin.fresh_token()
        self.admin.post_change({"page": "EditAllUsers", "formSubmitted": "1", "passwordRule": ".{6,255}",
                                "passwordDescription": "Password must be between 6 and 255 characters.",
                                "allowUserReport": "1", "allowUserCustom": "1", "allowUserViewCustom": "1",
                                "allowUserFilter": "1", "allowAllOperators": "1", "allowAllAnalyses": "1"})

    def assert_page(self, client, fields, *expected):
        status, _, page = client.post(fields)
        self.assertEqual(status, 200, fields)
        self.assertNotIn("encountered the following error", page, fields)
        self.assertNotIn("database error", page, fields)
        for text in expected:
            self.assertIn(text, page, fields)
        return page

    def test_the_filter_pages_open_for_every_class(self):
        admin = self.admin
        self.assert_page(admin, {"page": "CreateFilter"}, "Create Filter", "filterValueForm", "Computer Name")
        classes = [("Saved Filter", "none"), ("Database", "none"), ("Site", "none"), ("Computer Group", "none"),
                   ("Computer Active Directory", "none"), ("Computer Report Time", "none"),
                   ("Computer Property", "Reserved/Computer Name")]
        classes += [("Patchel", name) for name in ("Name", "Sitename", "Category", "Source", "Severity", "CVE",
                                                   "SANS", "Comment", "SourceReleaseDate")]
        for filter_class, property_name in classes:
            with self.subTest(filter_class=filter_class, property=property_name):
                self.assert_page(admin, {"page": "FilterValueFrame", "FilterClassSelect": filter_class,
                                         "FilterPropertySelect": property_name, "oldPage": "CreateNewReport"},
                                 "Create Filter")
        # The computer names as values of their property.
        page = self.assert_page(admin, {"page": "FilterValueFrame", "FilterClassSelect": "Computer Property",
                                        "FilterPropertySelect": "Reserved/Computer Name"}, "Computer NameValues")
        for number in range(1000, 1012):
            self.assertIn("SIM-%d" % number, page)
        # A filter read back from its parameters, saved, listed and merged.
        fields = {"page": "CreateFilter", "PropertyFilter": "Computer Name", "Computer NameType": "Include",
                  "Computer NameValues": "SIM-1003", "oldPage": "CreateNewReport"}
        self.assert_page(admin, fields, "Save Filter", "Clear Filter", "SIM-1003")
        admin.token = admin.fresh_token()
        admin.post_change(dict(fields, page="SaveFilterPage", SaveFilter="1", FilterName="Only 1003"))
        self.assertNotEqual(self.sql("select count(*) from SAVED_COLUMN_HEADINGS_FILTERS where FilterName = "
                                     "'Only 1003'"), "0")
        self.assert_page(admin, {"page": "ManageFilters"}, "Only 1003", "[delete]", "allFilterIDs")
        self.assert_page(admin, {"page": "CreateFilter", "SavedFilterName": "admin/Only 1003"}, "SIM-1003")
        self.assert_page(admin, {"page": "CreateFilter", "OldSavedFilterName": "admin/Only 1003"},
                         "Edit Filter: Only 1003 (admin)")

    def test_password_changes_and_deletions_end_sessions(self):
        self.create_user("erin")
        first = UserClient(self.deployment.url, "erin")
        second = UserClient(self.deployment.url, "erin")
        self.assertTrue(second.session_alive())
        # The own password needs the old one.
        status, _, page = first.post_change({"page": "ChangePassword2", "NewPassword": "erin-new-pw-1",
                                             "NewPassword2": "erin-new-pw-1", "OldPassword": "wrong-one"})
        self.assertIn("incorrect password", page)
        first.token = first.fresh_token()
        status, _, page = first.post_change({"page": "ChangePassword2", "NewPassword": "erin-new-pw-1",
                                             "NewPassword2": "erin-new-pw-1", "OldPassword": PASSWORD})
        self.assertIn("Logging in with new password", page)
        self.assertTrue(first.session_alive(), "the browser that changed it goes on with a new login")
        self.assertFalse(second.session_alive(), "the other session ended")
        # An administrator changing the own password gives the old one too.
        self.admin.token = self.admin.fresh_token()
        _, _, page = self.admin.get("page=ChangePassword")
        self.assertIn("OldPassword", page)

        # Deleting a user ends its sessions and revokes its saved-report codes.
        self.sql("insert into MAGIC_LOGINS(Token, Parameters, ExpirationTime, Username) values "
                 "(4242, 'page=CreateNewReport&Username=erin', 9999999999, 'erin')")
        self.admin.token = self.admin.fresh_token()
        self.admin.post_change({"page": "DeleteUser", "UserToDelete": "erin", "ConfirmDeleteUser": "1"})
        self.assertEqual(self.sql("select count(*) from USERS where Username = 'erin'"), "0")
        self.assertEqual(self.sql("select count(*) from SESSION where Username = 'erin'"), "0")
        self.assertEqual(self.sql("select count(*) from MAGIC_LOGINS where Username = 'erin'"), "0")
        self.assertFalse(first.session_alive())


@unittest.skipUnless(browser_available(), "no headless browser (chromium, chromedriver, python3-selenium)")
class RestrictedUserInTheBrowserTest(BrowserTestCase):
    """An administrator builds and saves a filter, creates a user restricted
    by it; the user logs in, changes the password, sees only the filter's
    computers, saves a filter of its own and logs out."""

    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        try:
            cls.deployment.add_enterprise_database("Main", computers=12)
            cls.deployment.start()
            Client(cls.deployment.url).create_first_administrator(cls.deployment.setup_code())
        except BaseException:
            cls.deployment.stop()
            raise
        cls.driver = make_driver()
        cls.shots = os.path.join(ARGUMENTS.build, "test-screenshots", "users-filters")
        os.makedirs(cls.shots, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.quit()
        finally:
            cls.deployment.stop()

    def open(self, query):
        self.open_url(self.deployment.url + "webreports?" + query)

    def shot(self, name):
        self.driver.save_screenshot(os.path.join(self.shots, name + ".png"))

    def by(self):
        from selenium.webdriver.common.by import By
        return By

    def login(self, name, password):
        By = self.by()
        self.element(By.NAME, "Username").send_keys(name)
        self.element(By.NAME, "Password").send_keys(password)
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit]"), lambda: "wr_logout" in self.page(),
                            what="the login")

    def logout(self):
        self.click_and_wait(self.element(self.by().ID, "wr_logout"),
                            lambda: "Please enter your username and password" in self.page(), what="the logout")

    def all_computers(self):
        """The names of the All Computers table, once the database is loaded."""
        By = self.by()

        def names():
            self.open("page=CreateNewReport2&ReportType=sc")
            links = self.driver.find_elements(By.CSS_SELECTOR, "a[href*='page=SingleComputerReport']")
            return sorted({link.text for link in links if link.text.startswith("SIM-")})
        return self.wait_for(names, 120, "the computers of All Computers")

    def build_name_filter(self, names):
        """On Create Filter: the Computer Name values chosen and added."""
        By = self.by()
        from selenium.webdriver.support.ui import Select
        self.open("page=CreateFilter&oldPage=CreateNewReport")
        for heading in ("Computer", "Retrieved Property", "Global Properties"):
            self.driver.find_element(By.XPATH, "//a[contains(., '%s')][img]" % heading).click()
        self.driver.find_element(By.LINK_TEXT, "Computer Name").click()
        self.wait_for(lambda: self.driver.find_elements(By.NAME, "Computer NameValues"))
        values = Select(self.driver.find_element(By.NAME, "Computer NameValues"))
        for name in names:
            values.select_by_visible_text(name)
        self.shot("filter-values")
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=button][onclick*='filterPropertyForm']"),
                            lambda: "Save Filter" in self.page())

    def save_filter(self, name):
        By = self.by()
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit][value='Save Filter']"),
                            lambda: self.driver.find_elements(By.NAME, "FilterName"))
        self.driver.find_element(By.NAME, "FilterName").send_keys(name)
        self.shot("save-filter-" + name.replace(" ", "-"))
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=button][value=Save]"),
                            lambda: "wr_logout" in self.page() and "SaveFilterForm" not in self.page())

    def test_a_restricted_users_day(self):
        By = self.by()
        from selenium.webdriver.support.ui import Select
        self.open("page=CreateNewReport")
        self.login("admin", PASSWORD)
        self.assertEqual(len(self.all_computers()), 12)

        # The administrator saves a filter of two computers.
        self.build_name_filter(["SIM-1001", "SIM-1002"])
        self.shot("admin-filter")
        self.save_filter("Two computers")
        self.assertEqual(self.deployment.sql("select count(*) from SAVED_COLUMN_HEADINGS_FILTERS where "
                                             "FilterName = 'Two computers' and Username = 'admin'"), "2")

        # ... and creates a user restricted by it.
        self.open("page=UserMgmt")
        self.driver.find_element(By.LINK_TEXT, "Add New User").click()
        self.wait_for(lambda: self.driver.find_elements(By.NAME, "NewUserUsername"))
        self.driver.find_element(By.NAME, "NewUserUsername").send_keys("robin")
        self.driver.find_element(By.NAME, "NewUserPassword").send_keys(PASSWORD)
        self.driver.find_element(By.NAME, "NewUserPassword2").send_keys(PASSWORD)
        self.driver.find_element(By.ID, "UserClassID3").click()
        Select(self.driver.find_element(By.ID, "SavedUserFilterID")).select_by_visible_text("Two computers (admin)")
        self.shot("create-user")
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=button][value='Add New User']"),
                            lambda: "The user has been successfully created." in self.page())
        self.assertIn("Restricted", self.page())
        self.shot("user-list")
        self.logout()

        # The user logs in and changes the password.
        self.open("page=CreateNewReport")
        self.login("robin", PASSWORD)
        self.open("page=ChangePassword")
        new_password = "robin-new-pw-9"
        self.driver.find_element(By.NAME, "OldPassword").send_keys(PASSWORD)
        self.driver.find_element(By.NAME, "NewPassword").send_keys(new_password)
        self.driver.find_element(By.NAME, "NewPassword2").send_keys(new_password)
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=button][value='Change Password']"),
                            lambda: "View restricted on saved filter:" in self.page())
        self.shot("password-changed")

        # Only the filter's computers, on the page and in its count.
        self.assertEqual(self.all_computers(), ["SIM-1001", "SIM-1002"])
        self.assertIn("(2 computers found.", self.page())
        self.shot("restricted-computers")

        # The user's own filter narrows further, and is saved as the user's.
        self.build_name_filter(["SIM-1002"])
        self.save_filter("Just one")
        self.assertEqual(self.deployment.sql("select distinct Username from SAVED_COLUMN_HEADINGS_FILTERS where "
                                             "FilterName = 'Just one'"), "robin")
        self.open("page=ManageFilters")
        self.assertIn("Just one", self.page())
        self.shot("manage-filters")
        self.logout()
        self.open("page=CreateNewReport")
        self.login("robin", new_password)
        self.logout()


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    sys.exit(suite_status(rest))


if __name__ == "__main__":
    main()
