#!/usr/bin/env python3
"""A database taken out of VNTWebReportsServer's list leaves nothing behind,
and every failure of a database's background work names the database and
what it could not read; over real sockets, the private PostgreSQL and the
server's settings store (no browser needed):

- four enterprise databases are listed: "Main" (generated computers and a
  trusted site), "Broken" (the same, one Patchel's field number stored as
  "zz"), "Unwritable" (the same, one action-site property stored without
  its count of field rows, as an old upgrade left them) and "Empty" (a
  schema and a signed action site, no more: a database that was never
  initialized);
- View Errors names "Broken" with the field and the text that is no number,
  "Unwritable" with its cache file that could not be written (the count
  missing) and "Empty" as not initialized;
- the three keys are deleted with vntreg, as an administrator's tools do:
  the computers of "Broken" and "Unwritable" leave All Computers, View
  Errors comes to "No errors." and stays so through new logins and pages,
  and no page shows the error banner any more.

Usage: WebReportsRemovedDatabaseTest.py --build BUILD_DIR --source SOURCE_DIR"""

import os
import re
import secrets
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import REMOTE_DATABASES, Deployment  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from vnttest.waiting import wait_until  # noqa: E402
from WebReportsServerTest import PASSWORD, Client  # noqa: E402

ARGUMENTS = None
MAIN_COMPUTERS = 5
BROKEN_COMPUTERS = 4
UNWRITABLE_COMPUTERS = 2
PATCHELS = 3
BANNER = "Errors have occurred."
# The number of one Patchel's "__FieldCount" field in "Broken", stored as no number.
BREAK_FIELD_NUMBER = (
    "update EXTERNAL_OBJECT_DEFS set Fields = convert_to(replace(convert_from(Fields, 'UTF8'), "
    "'<Name>__FieldCount</Name><Number>0</Number>', '<Name>__FieldCount</Name><Number>zz</Number>'), 'UTF8') "
    "where ID = (select min(ID) from EXTERNAL_OBJECT_DEFS where IsPatchel = 1)")
# An action-site property of "Unwritable" without its "__FieldCount" row:
# the session loads it, but its cache file, which checks every object's
# count, cannot be written.
DROP_FIELD_COUNT = (
    "update LOCAL_OBJECT_DEFS set Fields = convert_to(regexp_replace(convert_from(Fields, 'UTF8'), "
    "'<Fields><Name>__FieldCount</Name><Number>0</Number><Contents>[0-9]+</Contents></Fields>', ''), 'UTF8') "
    "where ID = (select max(ID) from LOCAL_OBJECT_DEFS where ContentType = 5)")


def error_lines(client):
    """The lines of View Errors, as text ("No errors." gives none)."""
    _, _, page = client.get("page=ViewErrors")
    return [re.sub(r"<[^>]*>", "", line).replace("&nbsp;", " ").replace("&quot;", '"').strip()
            for line in re.findall(r'class="wr_errorbox">(.*?)</div>', page, re.S)]


def computers_total(client):
    _, _, page = client.get("page=Main")
    found = re.search(r"(\d+) Computers Total", page)
    return int(found.group(1)) if found else None


class RemovedDatabaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        deployment = cls.deployment
        try:
            deployment.add_enterprise_database("Main", MAIN_COMPUTERS, PATCHELS)
            deployment.trust_generated_site(0)
            deployment.add_enterprise_database("Broken", BROKEN_COMPUTERS, PATCHELS)
            deployment.trust_generated_site(1)
            deployment.enterprise_sql(BREAK_FIELD_NUMBER, 1)
            deployment.add_enterprise_database("Unwritable", UNWRITABLE_COMPUTERS, PATCHELS)
            deployment.trust_generated_site(2)
            deployment.enterprise_sql(DROP_FIELD_COUNT, 2)
            # Never initialized: its schema and a signed action site only.
            empty = "wr_ent_" + secrets.token_hex(6)
            deployment.enterprise_databases.append(empty)
            deployment.create_database(empty)
            deployment.sign_action_site(empty)
            deployment.list_enterprise_database("Empty", empty)
            deployment.start()
        except BaseException:
            deployment.stop()
            raise
        cls.admin = Client(deployment.url)
        cls.admin.create_first_administrator(deployment.setup_code())

    @classmethod
    def tearDownClass(cls):
        cls.deployment.stop()

    def test_a_removed_database_takes_its_errors_and_every_error_names_its_database(self):
        total = MAIN_COMPUTERS + BROKEN_COMPUTERS + UNWRITABLE_COMPUTERS
        self.assertTrue(wait_until(lambda: computers_total(self.admin) == total),
                        "the two databases' computers never showed: %s" % computers_total(self.admin))

        # Each database's failure names the database, and the number that
        # is none by its field and text.
        broken = 'Broken - Background thread threw exception: the number of the field "__FieldCount" is "zz", ' \
                 'not a number'
        self.assertTrue(wait_until(lambda: any(broken in line for line in error_lines(self.admin))),
                        error_lines(self.admin))
        unwritten = 'Unwritable - The database\'s cache file could not be written: the field "__FieldCount" is "", ' \
                    'not a number'
        self.assertTrue(wait_until(lambda: any(unwritten in line for line in error_lines(self.admin))),
                        error_lines(self.admin))
        self.assertTrue(wait_until(lambda: any("Empty - Viravoziri database 'Empty' has not been initialized."
                                               in line for line in error_lines(self.admin))), error_lines(self.admin))
        for line in error_lines(self.admin):
            self.assertRegex(line, r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: (Broken|Unwritable|Empty) - ", line)
            self.assertNotIn("class ", line)

        # Out of the list, as an administrator's tools take them out.
        for name in ("Broken", "Unwritable", "Empty"):
            self.deployment.run([self.deployment.tool("Tools", "SettingsTool", "vntreg"), "delete",
                                 REMOTE_DATABASES + name])
        self.assertTrue(wait_until(lambda: computers_total(self.admin) == MAIN_COMPUTERS),
                        "the removed database's computers stayed: %s" % computers_total(self.admin))
        self.assertTrue(wait_until(lambda: error_lines(self.admin) == []),
                        "the removed databases' errors stayed: %s" % error_lines(self.admin))

        # Later logins and their pages add nothing: no line, no banner.
        for _ in range(3):
            client = Client(self.deployment.url)
            status, _, _ = client.login("admin", PASSWORD)
            self.assertEqual(status, 200)
            self.assertIn("VNTReportsLoginSession", [cookie.name for cookie in client.cookies])
            for query in ("page=Main", "page=CreateNewReport", "page=ComputerListReport"):
                _, _, page = client.get(query)
                self.assertNotIn(BANNER, page, query)
        _, _, page = self.admin.get("page=ViewErrors")
        self.assertIn("No errors.", page)
        self.assertEqual(computers_total(self.admin), MAIN_COMPUTERS)


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
