#!/usr/bin/env python3
"""The session vocabulary through the running VNTWebReportsServer: over an
enterprise database of generated computers' reports (through the filling
service's passes) with the rows of deployment.sql, every expression of
answers.txt gives the values its SQL computes from the same rows, through
the relevance page, the XML answer and SOAP (a client built from the
server's WSDL with python3-zeep); a wrong type, an unknown property and a
missing object give the same error text through all three.

Usage: SessionInterfacesTest.py --build BUILD_DIR --source SOURCE_DIR
Exit status 77 (skipped) without python3-zeep."""

import html
import os
import re
import sys
import unittest
import urllib.parse
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Shared", "TestSupport",
                                "python"))
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from vnttest.waiting import wait_for  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ARGUMENTS = None
PASSWORD = "correct-horse-7"
ERRORS = [
    ("name of vnt computers", "A singular expression is required."),
    ("name of vnt property \"No Such Property\"", "Singular expression refers to nonexistent object."),
    ("name of vnt computer whose (id of it = 4242)", "Singular expression refers to nonexistent object."),
    ("operating system of vnt property \"OS\"", "The operator \"operating system\" is not defined."),
]


def read_cases():
    """The (expression, SQL) pairs of answers.txt."""
    cases = []
    with open(os.path.join(HERE, "answers.txt"), encoding="utf-8") as text:
        for line in text.read().split("\n"):
            if not line or line.startswith("#"):
                continue
            if line.startswith("    "):
                expression, sql = cases[-1]
                cases[-1] = (expression, (sql + " " if sql else "") + line[4:])
            else:
                cases.append((line, ""))
    return cases


class SessionInterfacesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        from webreports_deployment import Deployment, unused_port
        from WebReportsServerTest import Client
        import zeep
        deployment = cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        database = deployment.add_enterprise_database("Main", computers=8)
        # Both sites' rows carry signed mastheads: the action site's (the
        # one the deployment wrote) and the external site's, anchored as an
        # enterprise site.
        deployment.enterprise_sql("update SITENAMEMAP set Masthead = (select FieldContents from ADMINFIELDS where "
                                  "FieldName = 'Masthead') where SiteID = 1")
        anchors = os.path.join(deployment.root, "etc", "trust-anchors", "enterprise")
        os.makedirs(anchors, exist_ok=True)
        masthead = os.path.join(deployment.root, "external-masthead")
        url = deployment.enterprise_sql("select SiteURL from SITENAMEMAP where SiteID = 2")
        deployment.run([deployment.tool("WebReports", "Server", "vnttestmasthead"), masthead,
                        os.path.join(anchors, "external.pem"), url])
        with open(masthead, encoding="latin-1") as text:
            literal = text.read().replace("'", "''")
        cls.run_sql(database, "update SITENAMEMAP set Masthead = '%s' where SiteID = 2;\n" % literal)
        with open(os.path.join(HERE, "deployment.sql"), encoding="utf-8") as text:
            cls.run_sql(database, text.read())
        deployment.start(port=unused_port())
        first = Client(deployment.url)
        status, _, page = first.create_first_administrator(deployment.setup_code(), "admin", PASSWORD)
        assert status == 200, page[:2000]
        cls.browser = Client(deployment.url)
        status, _, page = cls.browser.login("admin", PASSWORD)
        assert "page=CreateNewReport" in page, page[:2000]
        cls.soap = zeep.Client(deployment.url + "webreports?wsdl")
        cls.wait_until_loaded()

    @classmethod
    def run_sql(cls, database, script):
        import subprocess
        done = subprocess.run([cls.deployment.tool("Tools", "DatabaseQuery", "vntdb"), "--database", database],
                              input=script, env=cls.deployment.environment, capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError("vntdb: " + done.stderr)

    @classmethod
    def wait_until_loaded(cls, seconds=300):
        """Until every database is loaded and the stores that arrive later
        (the unmanaged assets, the lock property's results) hold the rows."""
        wanted = {"number of vnt unmanagedassets": "2",
                  "number of vnt computers whose (locked flag of it)":
                      cls.deployment.enterprise_sql("select count(*) from QUESTIONRESULTS where AnalysisID = 22 "
                                                    "and ResultsText = E'Yes\\n'")}

        def loaded():
            _, _, page = cls.browser.get("page=RefreshStoreOnly")
            return page.strip().endswith("1") and all(
                cls.xml_answer_of(expression)[1] == [answer] for expression, answer in wanted.items())
        wait_for(loaded, "the enterprise database to be loaded", seconds, cls.deployment.process)

    @classmethod
    def tearDownClass(cls):
        cls.deployment.stop()

    # ---- the three interfaces ----

    @classmethod
    def xml_answer_of(cls, expression):
        status, _, text = cls.browser.get("page=EvaluateRelevanceOnly&expr=" + urllib.parse.quote(expression))
        root = ElementTree.fromstring(text.encode("latin-1"))
        error = root.find("error")
        if error is not None:
            return None, error.text
        answers = root.find("answerlist")
        return answers.find("plurality").text == "1", [html.unescape(a.text or "") for a in answers.findall("answer")]

    def soap_answer(self, expression):
        import zeep.exceptions
        try:
            return [answer or "" for answer in (self.soap.service.GetRelevanceResult(
                relevanceExpr=expression, username="admin", password=PASSWORD) or [])]
        except zeep.exceptions.Fault as fault:
            return fault.message

    def page_values(self, expression):
        status, _, page = self.browser.post({"page": "EvaluateRelevance", "expr": expression})
        self.assertEqual(status, 200)
        shown = re.search(r'<div style="background-color: #DDDDDD;">(.*?)</div>', page, re.S)
        if shown is None:
            return page
        return [html.unescape(value.strip()) for value in re.split(r"<br\s*/?>", shown.group(1)) if value.strip()]

    # ---- tests ----

    def test_answers_agree_with_the_rows_through_every_interface(self):
        cases = read_cases()
        self.assertGreaterEqual(len(cases), 20)
        for expression, sql in cases:
            with self.subTest(expression=expression):
                rows = self.deployment.enterprise_sql(sql).split("\n")
                rows = [] if rows == [""] else rows
                plural, values = self.xml_answer_of(expression)
                self.assertIsNotNone(plural, values)
                # The XML page's line writer may drop a blank that ends one
                # of its lines.
                self.assertEqual([value.rstrip() for value in values], [row.rstrip() for row in rows])
                self.assertEqual(self.soap_answer(expression), rows)
                self.assertEqual(self.page_values(expression), [row.strip() for row in rows if row.strip()])

    def test_mistakes_give_the_same_error_through_every_interface(self):
        for expression, text in ERRORS:
            with self.subTest(expression=expression):
                self.assertEqual(self.xml_answer_of(expression), (None, text))
                self.assertEqual(self.soap_answer(expression), text)
                status, _, page = self.browser.post({"page": "EvaluateRelevance", "expr": expression})
                self.assertIn(text, html.unescape(page))
        self.assertTrue(self.deployment.alive())


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    sys.path.insert(0, os.path.join(ARGUMENTS.source, "WebReports", "Server", "Tests"))
    try:
        import zeep  # noqa: F401
    except ImportError:
        print("skipped: python3-zeep is not installed")
        return 77
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
