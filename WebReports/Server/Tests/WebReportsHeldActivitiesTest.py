#!/usr/bin/env python3
"""A listed database that is not set up yet holds every scheduled activity
(the rule is kept), and the pages say so, why, and the way out that leaves
a deployment this root server serves as it is (the database's removal from
the list, or its setup on a server of its own); against
VNTWebReportsServer over real sockets, the private PostgreSQL and the
server's settings store (no browser needed):

- "Main" (generated computers) and "NotSetUp" (a schema and a signed
  masthead, no deployment: listed before it was set up) are listed;
- the administrator creates an activity that archives the Overview as CSV;
- View Errors keeps the line "... has not been initialized.  Connect a VNT
  Console ..." and adds that every activity is held and the way out, with
  the build's vntreg and no install command on this server; the activity
  list and the activity's own page say that activities are held, why and
  the same way out;
- "NotSetUp" taken out of the list by the removal the pages print, run as
  printed: the activity runs, its archive is written, and the pages no
  longer say it is held.

Usage: WebReportsHeldActivitiesTest.py --build BUILD_DIR --source SOURCE_DIR"""

import html
import os
import re
import secrets
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import REMOTE_DATABASES, Deployment  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from vnttest.waiting import wait_until  # noqa: E402
from WebReportsCrossUserTest import UserClient, activity_form  # noqa: E402
from WebReportsServerTest import PASSWORD, Client  # noqa: E402

ARGUMENTS = None
REPORTS = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports"
HELD = "Scheduled activities are held: the database 'NotSetUp' holds no deployment yet; "


def boxes(page, kind):
    """The texts of a page's boxes of a kind ("wr_warningbox", "wr_errorbox"),
    its entities read (the pages write a space after a space as &nbsp;)."""
    return [html.unescape(re.sub(r"<[^>]*>", "", text)).replace("\xa0", " ").strip()
            for text in re.findall(r'<div class="%s">(.*?)</div>' % kind, page, re.S)]


class HeldActivitiesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        deployment = cls.deployment
        cls.archive = os.path.join(deployment.root, "archive")
        os.makedirs(cls.archive)
        try:
            deployment.add_enterprise_database("Main", 3)
            cls.not_set_up = "wr_ent_" + secrets.token_hex(6)
            deployment.enterprise_databases.append(cls.not_set_up)
            deployment.create_database(cls.not_set_up)
            deployment.sign_action_site(cls.not_set_up)
            deployment.list_enterprise_database("NotSetUp", cls.not_set_up)
            deployment.registry(REPORTS, "ArchivePath", cls.archive)
            deployment.start()
            Client(deployment.url).create_first_administrator(deployment.setup_code(), "admin", PASSWORD)
        except BaseException:
            deployment.stop()
            raise
        cls.admin = UserClient(deployment.url)

    @classmethod
    def tearDownClass(cls):
        cls.deployment.stop()

    def archived(self):
        folder = os.path.join(self.archive, "Held")
        return os.path.isdir(folder) and any(os.path.exists(os.path.join(folder, run, "archive.csv"))
                                             for run in os.listdir(folder))

    def test_held_activities_say_why_and_the_way_out_that_ends_the_hold(self):
        vntreg = self.deployment.tool("Tools", "SettingsTool", "vntreg")
        command = "%s delete '%sNotSetUp'" % (vntreg, REMOTE_DATABASES)
        _, _, page = self.admin.post_change(activity_form("Held", ArchiveFormat="CSV"))
        number = self.deployment.sql("select ScheduledID from SCHEDULED_ACTIVITY_OPTIONS where OptionName = "
                                     "'ArchiveFolder' and OptionValue = 'Held'")
        self.assertTrue(number, page[-2000:])

        # The error keeps its text and says what it holds and how it ends.
        def not_initialized():
            _, _, errors = self.admin.get("page=ViewErrors")
            return [line for line in boxes(errors, "wr_errorbox") if "NotSetUp - " in line]
        lines = wait_until(not_initialized)
        self.assertTrue(lines, "no line of the database not set up")
        self.assertIn("NotSetUp - Viravoziri database 'NotSetUp' has not been initialized.  Connect a VNT Console "
                      "to the database to complete initialization.  It holds no deployment yet, and every "
                      "scheduled activity is held until it is loaded: ", lines[0])
        self.assertIn("remove it from the list (Delete on the Database Settings page, or %s), or set it up on a "
                      "server of its own (there the install guide's VNTAdmin setup --database %s" % (
                          command, self.not_set_up), lines[0])
        self.assertNotIn("VNTAdmin install", lines[0])

        # The activity pages say it too.
        for query in ("page=ScheduledActivity", "page=SingleScheduledActivity&ScheduledID=" + number,
                      "page=ViewErrors"):
            _, _, page = self.admin.get(query)
            held = [text for text in boxes(page, "wr_warningbox") if text.startswith(HELD)]
            self.assertEqual(len(held), 1, query + "\n" + page[-3000:])
            self.assertIn(command, held[0])
        self.assertFalse(self.archived(), "an activity ran while a database was not set up")

        # Out of the list by the removal as printed, the hold ends: the
        # activity runs.
        self.deployment.run(["bash", "-c", command])
        self.assertTrue(wait_until(self.archived, 120), "the activity never ran")
        for query in ("page=ScheduledActivity", "page=SingleScheduledActivity&ScheduledID=" + number):
            _, _, page = self.admin.get(query)
            self.assertFalse([text for text in boxes(page, "wr_warningbox") if "are held" in text], query)


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
