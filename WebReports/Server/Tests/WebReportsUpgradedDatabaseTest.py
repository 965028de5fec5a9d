#!/usr/bin/env python3
"""A server database of the old version 1.58, upgraded and listed as an
administrator does it, is read by VNTWebReportsServer without an error;
over the private PostgreSQL, the server's settings store and real sockets
(no browser needed):

- vntlegacydeployment writes the upgrade tests' 1.58 deployment (three
  computers, an action site of the old object tables, signed mastheads)
  into a new database, its root among the trust anchors;
- `VNTAdmin upgrade --yes --list-in-web-reports` upgrades it and lists it
  among the web-reports server's databases, as the README says;
- the server loads it: All Computers counts its three computers, the
  session's cache file is written, View Errors says "No errors." and no
  page shows the error banner.

Usage: WebReportsUpgradedDatabaseTest.py --build BUILD_DIR --source SOURCE_DIR"""

import os
import re
import secrets
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from vnttest.waiting import wait_until  # noqa: E402
from WebReportsServerTest import Client  # noqa: E402

ARGUMENTS = None
OLD_COMPUTERS = 3
BANNER = "Errors have occurred."
REPORTS_KEY = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports"
AGGREGATE_KEY = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\AggregateIngest"
INSTALLER_KEY = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\Installer"


def error_lines(client):
    """The lines of View Errors, as text ("No errors." gives none)."""
    _, _, page = client.get("page=ViewErrors")
    return [re.sub(r"<[^>]*>", "", line).replace("&nbsp;", " ").replace("&quot;", '"').strip()
            for line in re.findall(r'class="wr_errorbox">(.*?)</div>', page, re.S)]


def computers_total(client):
    _, _, page = client.get("page=Main")
    found = re.search(r"(\d+) Computers Total", page)
    return int(found.group(1)) if found else None


class UpgradedDatabaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        deployment = cls.deployment
        try:
            cls.old = "wr_old_" + secrets.token_hex(6)
            deployment.enterprise_databases.append(cls.old)
            anchors = os.path.join(deployment.root, "etc", "trust-anchors", "actionsite")
            os.makedirs(anchors)
            deployment.run([deployment.tool("Shared", "Database", "Schema", "vntlegacydeployment"), cls.old,
                            os.path.join(anchors, "legacy-root.pem")])
            # The web-reports server is set up on this machine (its keys
            # exist), with the folders its sessions keep their files in.
            deployment.registry(REPORTS_KEY, "LogOn", "1", "REG_DWORD")
            deployment.registry(AGGREGATE_KEY, "LocalDBDatabase", deployment.database)
            deployment.registry(INSTALLER_KEY, "Hostname", "127.0.0.1")
            cls.private = os.path.join(deployment.root, "private")
            for value_name, path in (("Data Directory", os.path.join(deployment.root, "data")),
                                     ("Private Data Directory", cls.private)):
                os.makedirs(path)
                deployment.registry(REPORTS_KEY + "\\Preferences", value_name, path)
            environment = deployment.environment
            password_file = os.path.join(deployment.root, "db-password")
            with open(os.open(password_file, os.O_CREAT | os.O_WRONLY, 0o600), "w") as out:
                out.write(environment["VNT_DB_PASSWORD"] + "\n")
            cls.upgrade = deployment.run(
                [deployment.tool("AdminTool", "VNTAdmin", "VNTAdmin"), "upgrade", "--dsn", environment["VNT_DB_DSN"],
                 "--database", cls.old, "--user", environment["VNT_DB_USER"], "--password-file", password_file,
                 "--yes", "--list-in-web-reports"], check=False)
            deployment.start()
        except BaseException:
            deployment.stop()
            raise
        cls.admin = Client(deployment.url)
        cls.admin.create_first_administrator(deployment.setup_code())

    @classmethod
    def tearDownClass(cls):
        cls.deployment.stop()

    def test_an_upgraded_old_database_is_read_without_an_error(self):
        self.assertEqual(self.upgrade.returncode, 0, self.upgrade.stdout + self.upgrade.stderr)
        self.assertIn("VNT Database successfully upgraded to latest version.", self.upgrade.stdout)
        self.assertIn("The database %s is now listed among the web-reports server's databases" % self.old,
                      self.upgrade.stdout + self.upgrade.stderr)

        self.assertTrue(wait_until(lambda: computers_total(self.admin) == OLD_COMPUTERS),
                        "the upgraded database's computers never showed: %s" % computers_total(self.admin))
        # The cache file is written once the session has loaded whole; its
        # write reads every action-site object as the pages do.
        cache = os.path.join(self.private, "WebReportsSessionCache_%s.dat" % self.old)
        self.assertTrue(wait_until(lambda: os.path.exists(cache) or error_lines(self.admin)),
                        "the session's cache file was never written")
        self.assertEqual(error_lines(self.admin), [])
        self.assertTrue(os.path.exists(cache))
        for query in ("page=Main", "page=CreateNewReport", "page=ComputerListReport"):
            _, _, page = self.admin.get(query)
            self.assertNotIn(BANNER, page, query)
        _, _, page = self.admin.get("page=ViewErrors")
        self.assertIn("No errors.", page)


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
