#!/usr/bin/env python3
"""A database that VNTWebReportsServer switched off itself is said wherever
an administrator looks, with the way to switch it on again; walked as the
administrator meets it, over the private PostgreSQL, the server's settings
store and real sockets:

- the enterprise database "Main" is listed with a login whose password in
  the server's password file is wrong: the server's failed connections at
  start switch it off (Disable 1), the rule that is kept;
- the administrator mends the password and restarts the server: All
  Computers still counts no computer, and now View Errors, the Database
  Settings page and the top of every page of the administrator say that
  the server switched "Main" off, why (its failed connections, the last
  one's error) and how to switch it on again;
- the vntreg command that View Errors names, run as it is written, brings
  the computers back and the notices go;
- with a headless browser: switched off again the same way, the Database
  Settings page's way (Edit, clear "Disable database", save) brings the
  computers back too.

Usage: WebReportsDisabledDatabaseTest.py --build BUILD_DIR --source SOURCE_DIR"""

import html
import os
import re
import secrets
import shlex
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_support import BrowserTestCase, browser_available, make_driver  # noqa: E402
from webreports_deployment import REMOTE_DATABASES, Deployment  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from vnttest.waiting import wait_until  # noqa: E402
from WebReportsServerTest import PASSWORD, Client  # noqa: E402

ARGUMENTS = None
COMPUTERS = 4
SWITCHED_OFF = "The database 'Main' was switched off by the web-reports server: on "


def boxes(page, kind):
    """The texts of a page's boxes of a kind ("wr_warningbox", "wr_errorbox"),
    its entities read (the pages write a space after a space as &nbsp;)."""
    return [html.unescape(re.sub(r"<[^>]*>", "", text)).replace("\xa0", " ").strip()
            for text in re.findall(r'<div class="%s">(.*?)</div>' % kind, page, re.S)]


def computers_total(client):
    _, _, page = client.get("page=Main")
    found = re.search(r"(\d+) Computers Total", page)
    return int(found.group(1)) if found else None


class DisabledDatabase:
    """The deployment of both tests: "Main" listed with a login of its own,
    whose password line in the server's password file the test writes."""

    def __init__(self):
        self.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        self.login = "wr_login_" + secrets.token_hex(4)
        self.password = secrets.token_hex(12)
        try:
            self.deployment.add_enterprise_database("Main", COMPUTERS)
            self.deployment.sql("create role %s login superuser password '%s'" % (self.login, self.password),
                                database=self.deployment.environment["VNT_DB_NAME"])
            self.deployment.registry(REMOTE_DATABASES + "Main", "Username", self.login)
            self.deployment.install()
            self.write_password("not the password")
            self.deployment.launch()
        except BaseException:
            self.stop()
            raise

    def write_password(self, password):
        """The login's line of the server's password file, as an
        administrator edits ~vantrel/.pgpass; the server's own line first."""
        environment = self.deployment.environment
        with open(environment["PGPASSFILE"], "w") as out:
            for user, secret in ((environment["VNT_DB_USER"], environment["VNT_DB_PASSWORD"]),
                                 (self.login, password)):
                out.write("%s:%s:*:%s:%s\n" % (environment["VNT_DB_HOST"], environment["VNT_DB_PORT"], user, secret))

    def disabled(self):
        result = self.deployment.run([self.deployment.tool("Tools", "SettingsTool", "vntreg"), "get",
                                      REMOTE_DATABASES + "Main", "Disable"], check=False)
        return result.stdout.strip() == "1"

    def switched_off_then_mended(self):
        """The wrong password switches the database off; mended, the
        server is restarted, as the administrator did."""
        wait_until(self.disabled)
        self.write_password(self.password)
        self.deployment.restart()

    def admin(self):
        client = Client(self.deployment.url)
        status, _, _ = client.login("admin", PASSWORD)
        assert status == 200
        return client

    def stop(self):
        try:
            self.deployment.stop()
        finally:
            self.deployment.run([self.deployment.tool("Tools", "DatabaseQuery", "vntdb"), "--database",
                                 self.deployment.environment["VNT_DB_NAME"], "drop role if exists " + self.login],
                                check=False)


class SwitchedOffDatabaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.setup = DisabledDatabase()
        Client(cls.setup.deployment.url).create_first_administrator(cls.setup.deployment.setup_code())

    @classmethod
    def tearDownClass(cls):
        cls.setup.stop()

    def test_the_database_is_said_switched_off_with_the_way_back(self):
        setup = self.setup
        self.assertTrue(wait_until(setup.disabled), "the wrong password never switched the database off")
        setup.switched_off_then_mended()
        admin = setup.admin()
        self.assertFalse(computers_total(admin), "the switched-off database's computers showed")

        # View Errors: who switched it off, why, and how to switch it on.
        _, _, page = admin.get("page=ViewErrors")
        notices = [text for text in boxes(page, "wr_warningbox") if text.startswith(SWITCHED_OFF)]
        self.assertEqual(len(notices), 1, page)
        notice = notices[0]
        self.assertRegex(notice, r"on \d{4}-\d\d-\d\d \d\d:\d\d:\d\d after 5 failed connections in a row; the last "
                                 r"one: .*password authentication failed for user \"%s\"" % setup.login)
        self.assertIn("Edit it, clear \"Disable database\" and save", notice)
        command = re.search(r"or run (\S*vntreg set .* Disable REG_SZ 0)", notice)
        self.assertTrue(command, notice)

        # The Database Settings page says the same beside the database, and
        # every page of the administrator points to View Errors.
        _, _, settings = admin.get("page=Settings")
        self.assertIn(notice, boxes(settings, "wr_warningbox"))
        _, _, overview = admin.get("page=Main")
        self.assertTrue(any(text.startswith("The database 'Main' was switched off by the web-reports server after "
                                            "failed connections") for text in boxes(overview, "wr_warningbox")),
                        overview)

        # The command as it is written, from a shell.
        arguments = shlex.split(command.group(1))
        arguments[0] = setup.deployment.tool("Tools", "SettingsTool", "vntreg")
        subprocess.run(arguments, env=setup.deployment.environment, check=True, capture_output=True)
        self.assertTrue(wait_until(lambda: computers_total(admin) == COMPUTERS),
                        "the computers never came back: %s" % computers_total(admin))
        for query in ("page=ViewErrors", "page=Settings", "page=Main"):
            _, _, page = admin.get(query)
            self.assertFalse([text for text in boxes(page, "wr_warningbox") if "switched off" in text], query)
        result = setup.deployment.run([setup.deployment.tool("Tools", "SettingsTool", "vntreg"), "get",
                                       REMOTE_DATABASES + "Main", "DisabledReason"], check=False)
        self.assertNotEqual(result.returncode, 0, "the reason outlived the database's connection: " + result.stdout)


@unittest.skipUnless(browser_available(), "no headless browser (chromium, chromedriver, python3-selenium)")
class SettingsPageSwitchesItOnTest(BrowserTestCase):
    @classmethod
    def setUpClass(cls):
        cls.setup = DisabledDatabase()
        cls.deployment = cls.setup.deployment
        Client(cls.deployment.url).create_first_administrator(cls.deployment.setup_code())
        try:
            cls.driver = make_driver()
        except BaseException:
            cls.setup.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.quit()
        finally:
            cls.setup.stop()

    def test_the_settings_page_switches_it_on_again(self):
        from selenium.webdriver.common.by import By
        self.assertTrue(wait_until(self.setup.disabled), "the wrong password never switched the database off")
        self.setup.switched_off_then_mended()
        self.open_url(self.deployment.url + "webreports?page=Settings")
        self.element(By.NAME, "Username").send_keys("admin")
        self.element(By.NAME, "Password").send_keys(PASSWORD)
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit]"), lambda: "wr_logout" in self.page(),
                            what="the login")
        self.open_url(self.deployment.url + "webreports?page=Settings")
        notice = self.element(By.CSS_SELECTOR, "div.wr_warningbox", displayed=True).text
        self.assertTrue(notice.startswith(SWITCHED_OFF), notice)
        self.click_and_wait(self.element(By.LINK_TEXT, "Edit"), lambda: self.driver.find_elements(By.NAME, "Disable"))
        disable = self.element(By.NAME, "Disable")
        self.assertTrue(disable.is_selected())
        disable.click()
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=button][value=Submit]"),
                            lambda: "Database settings have been updated!" in self.page(), what="the save")
        self.assertFalse([box for box in self.driver.find_elements(By.CSS_SELECTOR, "div.wr_warningbox")
                          if "switched off" in box.text])
        admin = self.setup.admin()
        self.assertTrue(wait_until(lambda: computers_total(admin) == COMPUTERS),
                        "the computers never came back: %s" % computers_total(admin))


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
