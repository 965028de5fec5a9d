#!/usr/bin/env python3
"""End-to-end tests of the relevance pages and the SOAP relevance interface of
VNTWebReportsServer over real sockets and a real reporting database:

- a SOAP client built from the server's own WSDL (python3-zeep) asks
  GetRelevanceResult and gets the same answers, and the same error texts, as
  the relevance page and its XML answer;
- wrong credentials, unreadable envelopes and unknown operations are answered
  with faults;
- credentials sent with every request are checked against their hash once
  (the debug log's lines of the password checks counted); a changed
  password and a removed user are refused at once, and wrong passwords
  still count toward the lock-out;
- hostile expressions are shown escaped on the relevance page;
- read-only users get a fault from SOAP and the refusal page from the
  relevance page (under both its names) and the XML page;
- DisableRelevance stops every evaluation.

Usage: RelevanceInterfaceTest.py --build BUILD_DIR --source SOURCE_DIR
Exit status 77 (skipped) without python3-zeep."""

import html
import os
import re
import sys
import unittest
import urllib.parse
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Server", "Tests"))
from webreports_deployment import Deployment, unused_port  # noqa: E402
from vnttest.waiting import wait_until  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from WebReportsServerTest import Client  # noqa: E402

ARGUMENTS = None
PASSWORD = "correct-horse-7"
REPORTS_KEY = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports"
DATABASE_KEY = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\AggregateIngest"

# The debug log's lines of a login's password: checked against its hash, or
# matched to a recent check of the same password.
HASH_CHECKED = "Password of %s checked against its hash in a slot of the password-check pool."
RECORD_MATCHED = "Password of %s matched a recent check of the same password; no hash was computed."

# Expressions whose answers both interfaces must agree on: values, order,
# repeated values, no values, texts with markup characters.
EXPRESSIONS = [
    "1 + 2",
    "(3; 1; 3)",
    "(1; 2) whose (it > 5)",
    '"a<b & %22c%22"',
    '"<script>alert(1)</script>"',
    "\"it's\"",
    "(\"x\"; \"y\"; \"\")",
    "true",
]

# Expressions that fail, with the error text both interfaces give.
FAILURES = [
    ("1 +", "This expression could not be parsed."),
    ('"abc', "A string constant had no ending quotation mark."),
    ("item 3 of (1, 2)", "The tuple index 3 is out of range."),
]


def content_type(headers):
    return {name.lower(): value for name, value in headers.items()}.get("content-type", "")


def zeep_available():
    try:
        import zeep  # noqa: F401
    except ImportError:
        return False
    return True


class RelevanceInterfaceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source).start(port=unused_port())
        first = Client(cls.deployment.url)
        status, _, page = first.create_first_administrator(cls.deployment.setup_code(), "admin", PASSWORD)
        assert status == 200 and cls.deployment.sql("select count(*) from USERS") == "1", page[:2000]
        cls.browser = Client(cls.deployment.url)
        status, _, page = cls.browser.login()
        assert "page=CreateNewReport" in page, page[:2000]
        import zeep
        cls.soap = zeep.Client(cls.deployment.url + "webreports?wsdl")

    @classmethod
    def tearDownClass(cls):
        cls.deployment.stop()

    def set_disabled(self, value):
        self.deployment.registry(DATABASE_KEY, "DisableRelevance", value)

    # ---- the two interfaces ----

    def xml_answer(self, expression):
        """The answers of the XML page, read back from the html type."""
        status, headers, text = self.browser.get("page=EvaluateRelevanceOnly&expr=" + urllib.parse.quote(expression))
        self.assertEqual(status, 200)
        self.assertTrue(content_type(headers).startswith("text/xml"), headers)
        root = ElementTree.fromstring(text.encode("latin-1"))
        self.assertEqual(root.tag, "RelevanceEvaluationXML")
        error = root.find("error")
        if error is not None:
            return None, error.text
        answers = root.find("answerlist")
        plural = answers.find("plurality").text == "1"
        return plural, [html.unescape(answer.text or "") for answer in answers.findall("answer")]

    def soap_answer(self, expression, username="admin", password=PASSWORD):
        return self.soap.service.GetRelevanceResult(relevanceExpr=expression, username=username, password=password)

    def soap_fault(self, expression, username="admin", password=PASSWORD):
        import zeep.exceptions
        with self.assertRaises(zeep.exceptions.Fault) as raised:
            self.soap_answer(expression, username, password)
        return raised.exception.message

    def soap_request(self, expression, username, password):
        """A SOAP request sent by hand (zeep does not read a fault sent with
        429 or 503): the status, and the answers or the fault's text."""
        body = ("<?xml version='1.0'?><Envelope><Body><GetRelevanceResult><username>%s</username>"
                "<password>%s</password><relevanceExpr>%s</relevanceExpr></GetRelevanceResult></Body></Envelope>"
                % tuple(html.escape(value) for value in (username, password, expression))).encode()
        status, _, answer = Client(self.deployment.url).request("webreports", body, {"Content-Type": "text/xml"})
        root = ElementTree.fromstring(answer.encode("latin-1"))
        fault = root.find(".//faultstring")
        if fault is not None:
            return status, fault.text
        return status, [element.text for element in root.iter() if element.tag.endswith("}a") or element.tag == "a"]

    def debug_log_count(self, line):
        with open(self.deployment.debug_log, errors="replace") as log:
            return log.read().count(line)

    def wait_for_debug_counts(self, name, checked, matched):
        """Waits until the debug log holds the counts of both lines of the
        user; the counts it holds."""
        counts = lambda: (self.debug_log_count(HASH_CHECKED % name),  # noqa: E731
                          self.debug_log_count(RECORD_MATCHED % name))
        wait_until(lambda: counts() == (checked, matched), seconds=10)
        return counts()

    def change_as_administrator(self, fields):
        _, _, page = self.browser.get("page=ChangePassword")
        token = re.search(r'name="FormToken" value="([0-9a-f]{64})"', page).group(1)
        return self.browser.post(dict(fields, FormToken=token))

    def relevance_page(self, expression):
        status, _, page = self.browser.post({"page": "EvaluateRelevance", "expr": expression})
        self.assertEqual(status, 200)
        return page

    # ---- tests ----

    def test_wsdl_names_the_server(self):
        client = Client(self.deployment.url)
        status, headers, text = client.get("wsdl")
        self.assertEqual(status, 200)
        self.assertTrue(content_type(headers).startswith("text/xml"), headers)
        url = "http://127.0.0.1:%d/webreports" % self.deployment.port
        self.assertNotIn("??", text)
        self.assertIn('targetNamespace="%s?wsdl"' % url, text)
        self.assertIn('soapAction="%s"' % url, text)
        self.assertIn('location="%s"' % url, text)

    def test_soap_answers_equal_the_relevance_page(self):
        for expression in EXPRESSIONS:
            with self.subTest(expression=expression):
                plural, page_answers = self.xml_answer(expression)
                self.assertIsNotNone(plural, page_answers)
                # An empty answer reaches the SOAP client as an empty element (None).
                soap_answers = [answer or "" for answer in (self.soap_answer(expression) or [])]
                self.assertEqual(soap_answers, page_answers)
                # The HTML page shows the same values, escaped as text.
                page = self.relevance_page(expression)
                shown = re.search(r'<div style="background-color: #DDDDDD;">(.*?)</div>', page, re.S).group(1)
                values = [html.unescape(value.strip()) for value in re.split(r"<br\s*/?>", shown) if value.strip()]
                self.assertEqual(values, [value for value in page_answers if value.strip()])

    def test_failures_give_the_same_text(self):
        for expression, text in FAILURES:
            with self.subTest(expression=expression):
                self.assertEqual(self.xml_answer(expression), (None, text))
                self.assertEqual(self.soap_fault(expression), text)
                self.assertIn(html.escape(text, quote=False), self.relevance_page(expression))

    def test_plural_flag(self):
        self.assertEqual(self.xml_answer("(1; 2) whose (it > 5)"), (True, []))
        self.assertEqual(self.xml_answer("1 + 2"), (False, ["3"]))

    def test_refused_soap_requests(self):
        self.assertEqual(self.soap_fault("1", password="wrong"), "Login failed.")
        self.assertEqual(self.soap_fault("1", username="nobody"), "Login failed.")
        self.assertEqual(self.soap_fault("1", username="admin' --", password="x' or '1'='1"), "Login failed.")
        self.assertEqual(self.deployment.sql("select count(*) from USERS"), "1")
        client = Client(self.deployment.url)
        envelopes = [
            (b"<?xml version='1.0'?><Envelope><Body>", "XML"),
            (b"<?xml version='1.0'?><Envelope><Body><Other/></Body></Envelope>", "Unknown method"),
            (b"<?xml version='1.0'?><Envelope><Body><GetRelevanceResult><username>admin</username>"
             b"<evil>1</evil></GetRelevanceResult></Body></Envelope>", "Invalid parameter: evil"),
            (b"<?xml version='1.0'?><Envelope><Body><GetRelevanceResult><username>admin</username>"
             b"</GetRelevanceResult></Body></Envelope>", "Missing parameter"),
            (b"<?xml version='1.0'?><Envelope><A/><Body/></Envelope>", "Invalid SOAP Message."),
            # No external entity is read and no entity bomb is expanded.
            (b"<?xml version='1.0'?><!DOCTYPE e [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><Envelope><Body>"
             b"<GetRelevanceResult><username>admin</username><password>" + PASSWORD.encode() +
             b"</password><relevanceExpr>\"&x;\"</relevanceExpr></GetRelevanceResult></Body></Envelope>", "XML"),
            (b"<?xml version='1.0'?><!DOCTYPE b [<!ENTITY a 'aaaaaaaaaa'>" +
             b"".join(b"<!ENTITY a%d '%s'>" % (level, (b"&a%d;" % (level - 1) if level > 1 else b"&a;") * 10)
                      for level in range(1, 10)) +
             b"]><Envelope><Body><GetRelevanceResult><username>admin</username><password>" + PASSWORD.encode() +
             b"</password><relevanceExpr>&a9;</relevanceExpr></GetRelevanceResult></Body></Envelope>", "XML"),
        ]
        for body, text in envelopes:
            with self.subTest(body=body):
                status, headers, answer = client.request("webreports", body, {"Content-Type": "text/xml"})
                self.assertEqual(status, 200)
                fault = ElementTree.fromstring(answer.encode("latin-1"))
                code = fault.find(".//faultcode").text
                self.assertEqual(code, "env:Client")
                self.assertIn(text, fault.find(".//faultstring").text)
                self.assertNotIn("root:", answer)
                self.assertNotIn("wr_logout", answer)

    def test_repeated_credentials_are_checked_against_their_hash_once(self):
        first, second, renewed = "soap-user-pw-1", "soap-user-pw-2", "soap-user-pw-3"
        for name, password in (("soapy", first), ("soapz", second)):
            self.change_as_administrator({"page": "AdministerUsers", "newUserFormSubmit": "1",
                                          "NewUserUsername": name, "NewUserPassword": password,
                                          "NewUserPassword2": password, "UserClass": "normal"})
            self.assertEqual(self.deployment.sql("select count(*) from USERS where Username = '%s'" % name), "1")
        for _ in range(6):
            self.assertEqual(self.soap_answer("1 + 2", "soapy", first), ["3"])
        # One hash for six requests: the other five matched the record and
        # went on in the login of the first.
        self.assertEqual(self.wait_for_debug_counts("soapy", 1, 5), (1, 5))
        self.assertEqual(self.deployment.sql("select count(*) from SESSION where Username = 'soapy'"), "1")

        # The password changed by the administrator: the old one is refused
        # at once (checked against the new hash), the new one checked once.
        self.change_as_administrator({"page": "ChangePassword2", "ChangePasswordUsername": "soapy",
                                      "NewPassword": renewed, "NewPassword2": renewed})
        self.assertEqual(self.soap_fault("1 + 2", "soapy", first), "Login failed.")
        for _ in range(3):
            self.assertEqual(self.soap_answer("1 + 2", "soapy", renewed), ["3"])
        self.assertEqual(self.wait_for_debug_counts("soapy", 3, 7), (3, 7))

        # The user removed: refused at once (checked against the hash that
        # stands in for names that do not exist).
        self.change_as_administrator({"page": "DeleteUser", "UserToDelete": "soapy", "ConfirmDeleteUser": "1"})
        self.assertEqual(self.deployment.sql("select count(*) from USERS where Username = 'soapy'"), "0")
        self.assertEqual(self.soap_fault("1 + 2", "soapy", renewed), "Login failed.")
        self.assertEqual(self.wait_for_debug_counts("soapy", 4, 7), (4, 7))

        # Wrong passwords of a user whose right one is in the record: each
        # one checked against the hash and counted, so that after the free
        # failures of the name from this address even the right password
        # waits out the backoff.
        # (The right password follows the last wrong one at once: the first
        # backoff is one second.)
        self.assertEqual(self.soap_answer("1 + 2", "soapz", second), ["3"])
        answers = [self.soap_request("1 + 2", "soapz", "wrong-" + second) for _ in range(5)]
        answers.append(self.soap_request("1 + 2", "soapz", second))
        throttled = (429, "Too many failed logins. Please try again later.")
        self.assertEqual(answers, [(200, "Login failed.")] * 5 + [throttled])
        self.assertEqual(self.wait_for_debug_counts("soapz", 6, 0), (6, 0))
        # The backoff (one second first) ends, and the right password is
        # taken from the record again.
        self.assertTrue(wait_until(lambda: self.soap_request("1 + 2", "soapz", second) == (200, ["3"]), seconds=30))
        self.assertEqual(self.wait_for_debug_counts("soapz", 6, 1), (6, 1))

    def test_hostile_expressions_are_shown_escaped(self):
        hostile = ['<script>alert(1)</script>', '"><img src=x onerror=alert(1)>', "'; drop table USERS; --",
                   "</textarea><script>alert(2)</script>", "x" * 20000]
        for expression in hostile:
            with self.subTest(expression=expression[:40]):
                page = self.relevance_page(expression)
                self.assertNotIn("<script>alert", page)
                self.assertNotIn("<img src=x", page)
                shown = re.search(r'<textarea name="expr"[^>]*>(.*?)</textarea>', page, re.S).group(1)
                self.assertEqual(html.unescape(shown), expression)
                self.assertNotIn("<", shown)
                # The XML answer stays well-formed.
                self.xml_answer(expression)
        self.assertEqual(self.deployment.sql("select count(*) from USERS"), "1")
        self.assertTrue(self.deployment.alive())

    def test_read_only_users(self):
        self.deployment.registry(REPORTS_KEY, "AllowReadOnlyUsers", "1", "REG_DWORD")
        self.deployment.sql("insert into USER_DEFAULT_MISC (Username, UserSetting, SettingValue) "
                            "values ('admin', 'ReadOnlyUser', '1')")
        try:
            self.assertEqual(self.soap_fault("1 + 2"),
                             "Read-Only users do not have sufficient permissions to evaluate relevance.")
            refused = "As a Read-Only user, you do not have sufficient permissions to access this page."
            self.assertIn(refused, self.relevance_page("1 + 2"))
            status, _, page = self.browser.get("page=EvaluateRelevanceOnly&expr=1")
            self.assertIn(refused, page)
            # The other name of the relevance page follows the same rule.
            status, _, page = self.browser.post({"page": "ZIV", "expr": "1 + 2"})
            self.assertIn(refused, page)
            self.assertNotIn('<div style="background-color: #DDDDDD;">', page)
        finally:
            self.deployment.sql("delete from USER_DEFAULT_MISC where UserSetting = 'ReadOnlyUser'")
            self.deployment.registry(REPORTS_KEY, "AllowReadOnlyUsers", "0", "REG_DWORD")
        self.assertEqual(self.soap_answer("1 + 2"), ["3"])

    def test_disabled_relevance(self):
        self.set_disabled("1")
        try:
            self.assertEqual(self.xml_answer("1 + 2"), (None, "Relevance evaluation disabled."))
            self.assertEqual(self.soap_fault("1 + 2"), "Relevance evaluation disabled.")
            self.set_disabled("0")
            self.assertEqual(self.xml_answer("1 + 2"), (False, ["3"]))
            self.set_disabled("yes")
            self.assertEqual(self.xml_answer("1 + 2"), (False, ["3"]))
        finally:
            self.set_disabled("0")


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    if not zeep_available():
        print("skipped: python3-zeep is not installed")
        return 77
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
