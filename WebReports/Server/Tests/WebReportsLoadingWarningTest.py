#!/usr/bin/env python3
"""The Overview's warning while a database is still loading, in a real
headless browser (Debian chromium and chromium-driver through
python3-selenium), over VNTWebReportsServer and an enterprise database of
generated computers on the private PostgreSQL.

The load is held, not raced: before the server starts, a psql session of the
test takes an exclusive lock on the database's computer table in an open
transaction, so the server's first refresh waits on it (the database has no
query time-out) until the test ends that transaction. While it waits:

- the server's loading answer (page RefreshStoreOnly) names the database
  in HTML, its quotes and the spaces after the sentence's full stop as
  entities;
- the Overview's warning box shows that line as text: the database's name
  in plain quotes, single spaces, no entity and no tag;

and once the lock goes, the box is hidden again and the Overview counts the
database's computers, with no script error in the browser's console.

Usage: WebReportsLoadingWarningTest.py --build BUILD_DIR --source SOURCE_DIR
Exit status 77 (skipped) when no headless browser is installed."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_support import WAIT_SECONDS, BrowserTestCase, browser_available, make_driver, wait_until  # noqa: E402
from webreports_deployment import Deployment  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402

ARGUMENTS = None
PASSWORD = "loading-warning-7"
COMPUTERS = 7

# The locks on the held table in pg_locks: the test's own (granted), and the
# server's refresh asking for it (not granted).
LOCKS = ("select count(*) from pg_locks l join pg_class c on c.oid = l.relation "
         "where c.relname = 'computers' and %s")
HELD = LOCKS % "l.mode = 'AccessExclusiveLock' and l.granted"
ASKED = LOCKS % "not l.granted"


class TableLock:
    """An exclusive lock on a table, held by a psql session in an open
    transaction until release()."""

    def __init__(self, deployment, database):
        environment = dict(deployment.environment, PGPASSWORD=deployment.environment["VNT_DB_PASSWORD"])
        self.session = subprocess.Popen(
            ["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", environment["VNT_DB_HOST"], "-p",
             environment["VNT_DB_PORT"], "-U", environment["VNT_DB_USER"], "-d", database],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=environment, text=True)
        self.session.stdin.write("begin;\nlock table computers in access exclusive mode;\n")
        self.session.stdin.flush()

    def release(self):
        if self.session.poll() is None:
            self.session.stdin.write("rollback;\n")
            self.session.stdin.close()
        self.session.wait(timeout=WAIT_SECONDS)


class LoadingWarningBrowserTest(BrowserTestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        cls.lock = None
        try:
            cls.database = cls.deployment.add_enterprise_database("Main", COMPUTERS)
            cls.lock = TableLock(cls.deployment, cls.database)
            if not cls.wait_for_locks(HELD):
                raise RuntimeError("the test's lock on the computer table was not taken: %s" %
                                   cls.lock.session.stderr.read())
            cls.deployment.start()
        except BaseException:
            if cls.lock:
                cls.lock.release()
            cls.deployment.stop()
            raise
        cls.driver = make_driver()

    @classmethod
    def tearDownClass(cls):
        try:
            cls.lock.release()
            cls.driver.quit()
        finally:
            cls.deployment.stop()

    @classmethod
    def wait_for_locks(cls, query):
        return wait_until(lambda: cls.deployment.enterprise_sql(query) != "0")

    def open(self, path):
        self.open_url(self.deployment.url + path)

    def log_in(self):
        """The first administrator, made with the set-up code (the users
        live in the reporting database, which is not held)."""
        from selenium.webdriver.common.by import By
        self.open("")
        self.assertIn("create your initial administrative user", self.page())
        self.element(By.NAME, "SetupCode").send_keys(self.deployment.setup_code())
        self.element(By.NAME, "NewUserUsername").send_keys("admin")
        self.element(By.NAME, "NewUserPassword").send_keys(PASSWORD)
        self.element(By.NAME, "NewUserPassword2").send_keys(PASSWORD)
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit]"), lambda: "wr_logout" in self.page(),
                            what="the first administrator")

    def loading_answer(self):
        """The server's loading answer, fetched by the page's own script
        machinery (the browser's cookies, its XMLHttpRequest)."""
        return self.driver.execute_async_script(
            "var done = arguments[0], request = new XMLHttpRequest();"
            "request.onloadend = function () { done(request.status + ' ' + request.responseText); };"
            "request.open('GET', '/webreports?page=RefreshStoreOnly', true); request.send(null);")

    def warning_text(self):
        from selenium.webdriver.common.by import By
        boxes = self.driver.find_elements(By.ID, "wr_warningbox")
        if not boxes or not boxes[0].is_displayed():
            return ""
        lines = self.driver.find_elements(By.ID, "wr_warningtext")
        return lines[0].get_attribute("textContent") if lines else ""

    def test_overview_shows_the_loading_line_decoded_until_the_database_is_loaded(self):
        from selenium.webdriver.common.by import By
        # The server's refresh has reached the held table and waits on it.
        self.assertTrue(self.wait_for_locks(ASKED),
                        "the server's refresh never asked for the computer table")
        self.log_in()
        self.script_errors()

        answer = self.loading_answer()
        self.assertTrue(answer.startswith("200 "), answer[:300])
        self.assertIn("Database &quot;Main&quot; refreshing", answer)
        self.assertIn("&nbsp;", answer)

        self.open("webreports?page=Main")
        text = self.wait_for(self.warning_text, what="the Overview's warning")
        self.assertRegex(text, r'^Database "Main" refreshing [^&<>]+\. This page will update when the refresh '
                               r'completes\.\.\.$')
        for raw in ("&quot;", "&nbsp;", "\u00a0", "  ", "<", ">"):
            self.assertNotIn(raw, text)
        self.assertIn("Warnings", self.element(By.ID, "wr_warningbox").text)
        self.assertNotIn("%d Computers Total" % COMPUTERS, self.page())

        # The load goes on once the lock is gone: the box's next poll hides
        # it, and the Overview counts the computers.
        self.lock.release()
        self.wait_for(lambda: self.loading_answer() == "200 1", what="the database to be loaded")
        self.wait_for(lambda: not self.driver.find_element(By.ID, "wr_warningbox").is_displayed(),
                      what="the warning box to be hidden")
        self.open_until(self.deployment.url + "webreports?page=Main",
                        lambda: "%d Computers Total" % COMPUTERS in self.page(), what="the computers' total")
        self.assertEqual(self.driver.find_elements(By.ID, "wr_warningbox"), [])
        self.assertEqual(self.script_errors(), [])


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    if not browser_available():
        print("skipped: no headless chromium with chromium-driver and python3-selenium")
        return 77
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
