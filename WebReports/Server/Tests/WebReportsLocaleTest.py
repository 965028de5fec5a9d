#!/usr/bin/env python3
"""VNTWebReportsServer in the locale it runs in, over real sockets and a
real reporting database: two servers over one small enterprise database of
generated computers, one started with LANG=de_DE.UTF-8 and one with
LANG=en_US.UTF-8 (LC_ALL, LC_NUMERIC and LC_MESSAGES unset). The German one
writes its pages in German and the Patchel progress page's percentages with
a decimal comma; the English one in English with a decimal point. The
machine needs no generated locale for either: the number format comes from
the server's own table.

Usage: WebReportsLocaleTest.py --build BUILD_DIR --source SOURCE_DIR"""

import os
import re
import shutil
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from vnttest.waiting import wait_for  # noqa: E402
from WebReportsServerTest import Client  # noqa: E402

ARGUMENTS = None
PASSWORD = "zahlen-und-punkte-7"
COMPUTERS = 7
PATCHELS = 3


def start_server(language, fill=None, share=None):
    """A server started with LANG set to the language and no other locale
    variable, logged in as its first administrator: over an enterprise
    database of its own, filled with that many computers (fill), or over the
    one of another server, trusting what that server trusts (share)."""
    deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
    for variable in ("LC_ALL", "LC_NUMERIC", "LC_MESSAGES"):
        deployment.environment.pop(variable, None)
    deployment.environment["LANG"] = language
    try:
        if share is None:
            deployment.add_enterprise_database("Main", fill, PATCHELS)
            deployment.trust_generated_site()
        else:
            # Signing the sites again for this server would leave the other
            # one trusting neither.
            database = share.enterprise_databases[0]
            deployment.enterprise_databases.append(database)
            deployment.kept_databases.add(database)
            shutil.copytree(os.path.join(share.root, "etc"), os.path.join(deployment.root, "etc"))
            deployment.list_enterprise_database("Main", database)
        deployment.start()
        Client(deployment.url).create_first_administrator(deployment.setup_code(), "admin", PASSWORD)
        client = Client(deployment.url)
        client.login("admin", PASSWORD)
    except BaseException:
        deployment.stop()
        raise
    return deployment, client


class LocaleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The German server's enterprise database is the English one's too.
        cls.servers = {}
        try:
            cls.servers["de"] = start_server("de_DE.UTF-8", fill=COMPUTERS)
            cls.servers["en"] = start_server("en_US.UTF-8", share=cls.servers["de"][0])
        except BaseException:
            cls.stop_servers()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.stop_servers()

    @classmethod
    def stop_servers(cls):
        # The German server drops the database when it stops: last.
        for name in ("en", "de"):
            if name in cls.servers:
                cls.servers[name][0].stop()

    def expected_percentages(self):
        """Per Patchel of the generated site: the share of its results that
        are no longer relevant, in percent, as SQL counts it."""
        deployment, _ = self.servers["de"]
        rows = deployment.enterprise_sql("select ID, 100.0 * count(*) filter (where IsRelevant = 0) / count(*) "
                                         "from PATCHELRESULTS where SiteID = 2 group by ID order by ID")
        return {int(line.split("\t")[0]): float(line.split("\t")[1]) for line in rows.splitlines()}

    def progress_page(self, name):
        """The progress page of every Patchel of the site, once the server's
        session has loaded them: the percentages it writes, by Patchel."""
        deployment, client = self.servers[name]
        found = {}

        def listed():
            _, _, page = client.get("page=CreateNewReport2&ReportType=tf")
            found["ids"] = sorted(set(re.findall(r"page=SinglePatchelReport&(?:amp;)?PatchelID=([^&\"']+)", page)))
            return len(found["ids"]) == PATCHELS

        wait_for(listed, "the Patchels in the %s server's session" % name, process=deployment.process)
        query = "page=PatchelProgressReport&" + "&".join(
            "PatchelParam=" + identifier for identifier in found["ids"])
        status, _, page = client.get(query)
        self.assertEqual(status, 200)
        percentages = {}
        for block in page.split("page=SinglePatchelReport")[1:]:
            number = int(urllib.parse.unquote(re.match(r"[^\"']*?PatchelID=([^&\"']+)", block).group(1))
                         .rsplit("/", 1)[1])
            shown = re.search(r"([0-9]+[.,][0-9]{2})%", block)
            self.assertIsNotNone(shown, block[:600])
            percentages[number] = shown.group(1)
        return page, percentages

    def test_a_german_server_writes_german_pages_and_decimal_commas(self):
        page, percentages = self.progress_page("de")
        self.assertIn("Aktueller Bericht", page)  # "Current Report", from the German translation
        expected = self.expected_percentages()
        self.assertEqual(sorted(percentages), sorted(expected))
        for number, share in expected.items():
            self.assertEqual(percentages[number], ("%.2f" % share).replace(".", ","), number)
        print("German server: %s" % percentages, file=sys.stderr)

    def test_an_english_server_writes_english_pages_and_decimal_points(self):
        page, percentages = self.progress_page("en")
        self.assertIn("Current Report", page)
        self.assertNotIn("Aktueller Bericht", page)
        expected = self.expected_percentages()
        self.assertEqual(sorted(percentages), sorted(expected))
        for number, share in expected.items():
            self.assertEqual(percentages[number], "%.2f" % share, number)
        print("English server: %s" % percentages, file=sys.stderr)


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
