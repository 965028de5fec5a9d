#!/usr/bin/env python3
"""VNTWebReportsServer under hostile requests, over real sockets and a real
reporting database (no browser needed):

- the first administrator is refused by a plain GET, and by a post without
  the first-user form's token or without the set-up code the server printed
  at start; a post with both creates it;
- big request bodies before a login (SOAP envelopes and forms, several at
  once) are refused before they are read, and many wrong-password logins at
  once (from different addresses, for names that exist and names that do
  not) are checked a few at a time, and a logged-in user's form of millions
  of pairs is refused before it is split: the server's peak memory (VmHWM) stays
  within a bound far below what unbounded work took, and a logged-in page
  request still answers;
- an address that keeps failing is throttled (429);
- a flood of wrong passwords under random names from many addresses, which
  fills the password-check pool, leaves an address that has not failed its
  check: the right password of another user from ever new addresses logs in
  every time; a flood whose every request comes from a new address (the
  standing of a user at a place it never used) leaves the user's home
  address and browser their checks, and its refusals of users at new places
  (503) are never counted against them (no 429);
- a guesser of one user's password from ever new addresses, one guess every
  half second, keeps the name in its backoff: the user logs in from home,
  from the own browser at new addresses and by SOAP from home, before and
  after a restart of the server (the places are kept in its database);
- a guesser at the user's own address (an office's shared address, the
  local end of a tunnel), one guess after the other, gets no more checks
  there than a guesser at an address never seen, bursts included, while the
  user's SOAP client (python3-zeep, which keeps the login's cookies) and
  browser at that address log in every time;
- 16 SOAP clients of one address with the right password, at a cold record
  of verified logins on a server whose connections are open (after a
  start, as at the record's end), are never refused;
- wrong passwords for one user from ever new addresses are checked a few
  times, then once per backoff of the name (429 between); the user still
  logs in from an address and from a browser that logged in as the user
  before, after a typo of the own while a guesser keeps the name's backoff
  going;
- a logged-in user's large forms (7.5 MiB, under the 8 MiB of a logged-in
  body) are refused before they are parsed, a read-only user's before they
  are read, and the server's memory goes back to within a few MB of where it
  was;
- every page carries X-Frame-Options and a Content-Security-Policy; an
  expression's html answer is shown as text; credentials in an address are
  refused; a logout by GET is not one;
- read-only users are refused the relevance page under both its names;
- the debug log is its owner's alone (0600).

Usage: WebReportsHostileTest.py --build BUILD_DIR --source SOURCE_DIR"""

import http.client
import math
import os
import random
import re
import stat
import sys
import threading
import time
import unittest
import urllib.parse
import xml.sax.saxutils

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from vnttest.waiting import wait_for  # noqa: E402
from WebReportsServerTest import Client  # noqa: E402

ARGUMENTS = None
PASSWORD = "correct-horse-7"
REPORTS_KEY = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports"
MIB = 1024 * 1024
# An Argon2id check takes 64 MiB. Unbounded, sixteen at once took a gigabyte
# and four 8 MiB envelopes 1.2 GB; the bounds leave room for the pool's two
# checks, the address sanitizer's quarantine and the allocator's slack.
PEAK_GROWTH_BOUND_KIB = 400 * 1024
# A relevance expression of the SOAP requests and its answer.
SOAP_EXPRESSION = "(1; 2; 3; 4; 5; 6; 7; 8) whose (it mod 2 = 0)"
SOAP_ANSWER = "<a>8</a>"


def raw_request(port, method, target, body=b"", headers=None, source="127.0.0.1", timeout=120):
    """One request over a connection from the given loopback address; the
    status, headers (lower-case names) and body."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout, source_address=(source, 0))
    try:
        all_headers = {"Content-Length": str(len(body))} if method == "POST" else {}
        all_headers.update(headers or {})
        connection.request(method, target, body=body if method == "POST" else None, headers=all_headers)
        response = connection.getresponse()
        # Headers that come several times (Set-Cookie) are joined, as
        # http.client joins them in response.headers.
        headers = {}
        for name, value in response.getheaders():
            headers[name.lower()] = headers[name.lower()] + ", " + value if name.lower() in headers else value
        return response.status, headers, response.read().decode("latin-1")
    except (ConnectionError, http.client.HTTPException) as error:
        # The server may close a connection whose body it refused unread.
        return None, {}, str(error)
    finally:
        connection.close()


def logged_in(headers):
    """The answer carries a new login session."""
    return "VNTReportsLoginSession=" in headers.get("set-cookie", "")


def login_fields(name, password):
    return {"page": "LoggingIn", "fwdpage": "CreateNewReport", "Username": name, "Password": password}


def checked(page):
    """The password was checked and found wrong (not refused unchecked)."""
    return "Invalid username or password." in page


def post_form(port, fields, source="127.0.0.1", cookie=None):
    headers = {"Content-Type": "application/x-www-form-urlencoded"}
    if cookie:
        headers["Cookie"] = cookie
    return raw_request(port, "POST", "/webreports", urllib.parse.urlencode(fields).encode("latin-1"), headers, source)


def run_together(jobs):
    """Runs the callables at once; their results, in order."""
    results = [None] * len(jobs)

    def run(index):
        results[index] = jobs[index]()

    threads = [threading.Thread(target=run, args=(index,)) for index in range(len(jobs))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=300)
    return results


def soap_envelope(name, password, expression):
    """A GetRelevanceResult request with the credentials, as a SOAP client
    sends it with every request."""
    values = [xml.sax.saxutils.escape(value) for value in (name, password, expression)]
    return ('<?xml version="1.0" encoding="UTF-8"?><soapenv:Envelope '
            'xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"><soapenv:Body><GetRelevanceResult>'
            '<username>%s</username><password>%s</password><relevanceExpr>%s</relevanceExpr>'
            '</GetRelevanceResult></soapenv:Body></soapenv:Envelope>' % tuple(values)).encode()


def soap_answer(port, name, password, source):
    """A SOAP request of the user from the address: "right" (status 200 and
    the expression's answer), else the status (None for a connection the
    server closed)."""
    status, _, body = raw_request(port, "POST", "/webreports", soap_envelope(name, password, SOAP_EXPRESSION),
                                  {"Content-Type": "text/xml"}, source)
    return "right" if status == 200 and SOAP_ANSWER in body else status


def login_outcome(status, headers):
    """A form login's answer: "in" (a new session), else its status."""
    return "in" if logged_in(headers) else status


def browser_cookie(headers):
    """The value of the browser's login cookie the answer sets."""
    found = re.search(r"VNTReportsLoginBrowser=([0-9a-f]+)", headers.get("set-cookie", ""))
    return found.group(1) if found else None


def new_address():
    """A loopback address no other test uses, drawn anew for each request."""
    return "127.%d.%d.%d" % (random.randint(64, 127), random.randint(0, 255), random.randint(1, 254))


class WrongPasswordFlood:
    """Connections that post wrong passwords under names of their own, each
    request from the address source(index) gives, as fast as they are
    answered, until stopped (2 minutes at most); the answers by status."""

    def __init__(self, port, connections, source):
        self.stop_event = threading.Event()
        self.answers = {}
        self.lock = threading.Lock()

        def flood(index):
            deadline = time.monotonic() + 120
            while not self.stop_event.is_set() and time.monotonic() < deadline:
                status, _, _ = post_form(port, {"Username": "n%08x" % random.getrandbits(32), "Password": "wrong"},
                                         source=source(index))
                with self.lock:
                    self.answers[status] = self.answers.get(status, 0) + 1

        self.threads = [threading.Thread(target=flood, args=(index,)) for index in range(connections)]
        for thread in self.threads:
            thread.start()

    def stop(self):
        self.stop_event.set()
        for thread in self.threads:
            thread.join(timeout=180)


class Guesser:
    """Wrong passwords for one name from a new address each time: a few at
    once until one is refused unchecked (the name is in its backoff), then
    one every half second, until stopped. refused: the guesses answered
    429."""

    def __init__(self, port, name):
        self.refused = 0
        self.stop_event = threading.Event()

        def guess():
            number = 0
            while not self.stop_event.is_set():
                status, _, page = post_form(port, {"Username": name, "Password": "guess-%d" % number},
                                            source=new_address())
                number += 1
                if status == 429:
                    self.refused += 1
                if self.refused:
                    self.stop_event.wait(0.5)

        self.thread = threading.Thread(target=guess)
        self.thread.start()

    def stop(self):
        self.stop_event.set()
        self.thread.join(timeout=180)


class AddressGuesser:
    """Wrong passwords for one name from one address, one after the other,
    as fast as they are answered, until stopped; the guesses checked (found
    wrong) and the time from the first to the last answer."""

    def __init__(self, port, name, source):
        self.checked = 0
        self.refused = 0
        self.stop_event = threading.Event()

        def guess():
            number = 0
            while not self.stop_event.is_set():
                status, _, page = post_form(port, {"Username": name, "Password": "guess-%d" % number}, source=source)
                number += 1
                if checked(page):
                    self.checked += 1
                elif status == 429:
                    self.refused += 1

        self.began = time.monotonic()
        self.thread = threading.Thread(target=guess)
        self.thread.start()

    def stop(self):
        self.stop_event.set()
        self.thread.join(timeout=180)
        self.seconds = time.monotonic() - self.began


def checks_bound(seconds, free=5):
    """The most checks a place gets in that time: its free failures, then one
    at 1, 3, 7, 15 ... s after the last of them."""
    return free + int(math.log2(seconds + 1)) + 1


def soap_client(url, source):
    """A SOAP client's service made from the server's WSDL (python3-zeep),
    sending from the address, keeping the cookies answers give it as its
    session does; None without python3-zeep."""
    try:
        import requests.adapters
        import zeep
        import zeep.transports
    except ImportError:
        return None

    class FromAddress(requests.adapters.HTTPAdapter):
        def init_poolmanager(self, *arguments, **keywords):
            keywords["source_address"] = (source, 0)
            super().init_poolmanager(*arguments, **keywords)

    transport = zeep.transports.Transport()
    transport.session.mount("http://", FromAddress())
    client = zeep.Client(url + "webreports?wsdl", transport=transport)
    # The WSDL of a server on a port the system chose names none.
    return client.create_service(next(iter(client.wsdl.bindings)), url + "webreports")


def zeep_answer(client, name):
    """The client's GetRelevanceResult of the suite's expression: "right", else
    the status of a refusal (or the fault's text)."""
    import zeep.exceptions
    try:
        answers = client.GetRelevanceResult(relevanceExpr=SOAP_EXPRESSION, username=name, password=PASSWORD)
        return "right" if answers == ["2", "4", "6", "8"] else repr(answers)
    except zeep.exceptions.TransportError as error:
        return error.status_code
    except zeep.exceptions.Fault as fault:
        return fault.message


class WebReportsHostileTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        # A small quarantine, so that the address sanitizer (when the server
        # is built with it) does not hold the freed hash areas.
        options = cls.deployment.environment.get("ASAN_OPTIONS", "")
        cls.deployment.environment["ASAN_OPTIONS"] = (options + ":" if options else "") + "quarantine_size_mb=16"
        try:
            cls.deployment.start()
        except BaseException:
            cls.deployment.stop()
            raise
        cls.port = cls.deployment.port

    @classmethod
    def tearDownClass(cls):
        cls.deployment.stop()

    def users(self):
        return self.deployment.sql("select count(*) from USERS")

    def member(self):
        """A logged-in client of the administrator."""
        client = Client(self.deployment.url)
        status, _, page = client.login()
        self.assertIn("page=CreateNewReport", page)
        return client

    def ensure_administrator(self):
        if self.users() == "0":
            Client(self.deployment.url).create_first_administrator(self.deployment.setup_code())
        self.assertEqual(self.deployment.sql("select Username from USERS where IsAdmin <> 0"), "admin")

    def session_cookie(self, client):
        return "; ".join("%s=%s" % (cookie.name, cookie.value) for cookie in client.cookies)

    def add_user(self, name, read_only=False):
        """A normal user with the suite's password, made by the administrator."""
        admin = self.member()
        _, _, page = admin.get("page=ChangePassword")
        token = re.search(r'name="FormToken" value="([0-9a-f]{64})"', page).group(1)
        admin.post({"page": "AdministerUsers", "newUserFormSubmit": "1", "NewUserUsername": name,
                    "NewUserPassword": PASSWORD, "NewUserPassword2": PASSWORD, "UserClass": "normal",
                    "ReadOnlyUser": "1" if read_only else "0", "FormToken": token})
        self.assertEqual(self.deployment.sql("select count(*) from USERS where Username = '%s'" % name), "1")

    # ---- the first administrator ----

    def test_01_first_administrator_needs_a_posted_form_with_its_token_and_the_set_up_code(self):
        code = self.deployment.setup_code()
        self.assertIsNotNone(code, "the server printed no set-up code")
        fields = {"NewUserUsername": "intruder", "NewUserPassword": "intruder-1", "NewUserPassword2": "intruder-1"}
        # A plain GET, as a page of another site could make the browser send.
        client = Client(self.deployment.url)
        status, _, page = client.get(urllib.parse.urlencode(dict(fields, SetupCode=code)))
        self.assertEqual(status, 200)
        self.assertEqual(self.users(), "0")
        token = client.first_user_form_token()
        self.assertIsNotNone(token)
        attempts = [
            dict(fields, SetupCode=code),                               # no token
            dict(fields, FormToken=token),                              # no code
            dict(fields, FormToken=token, SetupCode="0000-0000-0000-0000"),
            dict(fields, FormToken="0" * 64, SetupCode=code),           # a token of its own
        ]
        for attempt in attempts:
            with self.subTest(attempt=sorted(attempt)):
                status, _, page = client.post(attempt)
                self.assertEqual(status, 200)
                self.assertNotIn("wr_logout", page)
                self.assertEqual(self.users(), "0")
        # The token without its cookie, as a form on another site would post it.
        stranger = Client(self.deployment.url)
        stranger.post(dict(fields, FormToken=token, SetupCode=code))
        self.assertEqual(self.users(), "0")
        # The form with both creates the administrator, once.
        status, _, page = client.create_first_administrator(code)
        self.assertEqual(status, 200)
        self.assertEqual(self.deployment.sql("select Username from USERS"), "admin")
        status, _, page = Client(self.deployment.url).create_first_administrator(code, "second", "second-22")
        self.assertEqual(self.users(), "1")

    # ---- memory before a login ----

    def test_big_bodies_before_a_login_are_refused_unread_and_memory_stays_bounded(self):
        self.ensure_administrator()
        member = self.member()
        envelope = b"<?xml version='1.0'?><Envelope><Body>" + b"<a/>" * (2 * MIB) + b"</Body></Envelope>"
        form = b"x=" + b"&a" * (4 * MIB)
        self.deployment.reset_memory_peak()
        before = self.deployment.memory("VmRSS")
        pages = []
        jobs = [lambda body=body: raw_request(self.port, "POST", "/webreports", body,
                                               {"Content-Type": "text/xml" if body is envelope else
                                                "application/x-www-form-urlencoded"})
                for body in [envelope] * 4 + [form] * 4]
        jobs.append(lambda: pages.append(member.get("page=CreateNewReport")))
        # A logged-in user's form of millions of pairs (within the 8 MiB of a
        # logged-in body) is refused before it is split.
        many = b"x=" + b"&a" * (3 * MIB)
        jobs.append(lambda: raw_request(self.port, "POST", "/webreports", many,
                                        {"Content-Type": "application/x-www-form-urlencoded",
                                         "Cookie": self.session_cookie(member)}))
        results = run_together(jobs)
        growth = self.deployment.memory("VmHWM") - before
        self.assertIn("The request has too many parameters.", results.pop()[2])
        for status, _, page in results[:-1]:
            # Refused before it is read: the answer, or a connection the
            # server closed while the client was still sending.
            self.assertIn(status, (None, 200, 413), page[:300])
            if status == 200:
                self.assertIn("The request is too large.", page)
        self.assertIn("createForm", pages[0][2])
        print("peak memory growth: %d KiB" % growth, file=sys.stderr)
        self.assertLess(growth, PEAK_GROWTH_BOUND_KIB, "peak memory grew by %d KiB" % growth)
        # Within the limits: a login form and an envelope still work.
        fields = {"page": "LoggingIn", "fwdpage": "CreateNewReport", "Username": "admin", "Password": PASSWORD,
                  "pad": "p" * 8000}
        status, headers, _ = post_form(self.port, fields)
        self.assertIn("VNTReportsLoginSession=", headers.get("set-cookie", ""))
        status, _, page = post_form(self.port, dict(fields, pad="p" * 20000))
        self.assertIn("The request is too large.", page)
        # A logged-in user may post more than a login form, but no more
        # parameters than the pages repeat.
        status, _, page = post_form(self.port, {"page": "CreateNewReport", "pad": "p" * 60000},
                                    cookie=self.session_cookie(member))
        self.assertIn("createForm", page)
        status, _, page = post_form(self.port, {"page": "CreateNewReport", "pad": "p" * 100000},
                                    cookie=self.session_cookie(member))
        self.assertIn("The request is too large.", page)
        self.assertTrue(self.deployment.alive())

    def test_concurrent_wrong_password_logins_are_checked_a_few_at_a_time(self):
        self.ensure_administrator()
        member = self.member()
        self.deployment.reset_memory_peak()
        before = self.deployment.memory("VmRSS")
        pages = []
        # Names that exist and names that do not cost the same check.
        jobs = [lambda index=index: post_form(self.port, {"Username": "admin" if index < 4 else "nobody%d" % index,
                                                          "Password": "wrong-%d" % index},
                                              source="127.0.1.%d" % (index + 1))
                for index in range(16)]
        jobs.append(lambda: pages.append(member.get("page=CreateNewReport")))
        results = run_together(jobs)
        growth = self.deployment.memory("VmHWM") - before
        for status, _, page in results[:-1]:
            self.assertIn(status, (200, 429, 503), page[:300])
            self.assertNotIn("VNTReportsLoginSession=", page)
        self.assertTrue(any("Invalid username or password." in page for _, _, page in results[:-1]))
        self.assertIn("createForm", pages[0][2])
        print("peak memory growth: %d KiB" % growth, file=sys.stderr)
        self.assertLess(growth, PEAK_GROWTH_BOUND_KIB, "peak memory grew by %d KiB" % growth)
        self.assertTrue(self.deployment.alive())

    def test_an_address_that_keeps_failing_is_throttled(self):
        self.ensure_administrator()
        source = "127.0.2.1"
        statuses = []
        for attempt in range(21):
            status, _, page = post_form(self.port, {"Username": "guess%d" % attempt, "Password": "x"}, source=source)
            statuses.append(status)
            if status == 429:
                break
        self.assertEqual(statuses[-1], 429, statuses)
        self.assertGreaterEqual(len(statuses), 20)
        # Even the right password is not checked during the backoff.
        status, headers, page = post_form(self.port, {"Username": "admin", "Password": PASSWORD}, source=source)
        self.assertEqual(status, 429)
        self.assertIn("Too many failed logins.", page)
        self.assertNotIn("VNTReportsLoginSession=", headers.get("set-cookie", ""))
        # Another address is not held back.
        self.member()

    def test_a_flood_of_wrong_passwords_leaves_an_address_without_failures_its_check(self):
        self.ensure_administrator()
        self.add_user("poolvictim")
        # 64 connections from 32 addresses.
        flood = WrongPasswordFlood(self.port, 64, lambda index: "127.0.3.%d" % (index % 32 + 1))
        results = []
        try:
            # Once the pool is full, the right password from a new address
            # each time.
            wait_for(lambda: flood.answers.get(503), "the password-check pool to be full",
                     process=self.deployment.process)
            for attempt in range(8):
                began = time.monotonic()
                status, headers, page = post_form(self.port, login_fields("poolvictim", PASSWORD),
                                                  source="127.0.4.%d" % (attempt + 1))
                results.append((status, logged_in(headers), time.monotonic() - began))
        finally:
            flood.stop()
        print("flood answers %s; the right password from new addresses: %d of %d logged in, slowest %.2f s" %
              (flood.answers, sum(1 for result in results if result[1]), len(results), max(r[2] for r in results)),
              file=sys.stderr)
        self.assertEqual([result[:2] for result in results], [(200, True)] * len(results))
        self.assertTrue(self.deployment.alive())

    def test_a_flood_from_ever_new_addresses_leaves_known_places_their_checks_and_charges_no_one(self):
        self.ensure_administrator()
        self.add_user("roamer")
        home = "127.0.11.1"
        self.assertTrue(logged_in(post_form(self.port, login_fields("roamer", PASSWORD), source=home)[1]))
        browser = browser_cookie(post_form(self.port, login_fields("roamer", PASSWORD), source="127.0.11.2")[1])
        self.assertIsNotNone(browser)
        # 64 connections, each request a first failure of a new address: the
        # standing of a user at a place it never used.
        flood = WrongPasswordFlood(self.port, 64, lambda index: new_address())
        known, new_places, one_address = [], [], []
        try:
            wait_for(lambda: flood.answers.get(503), "the password-check pool to be full",
                     process=self.deployment.process)
            for attempt in range(4):
                known.append(login_outcome(*post_form(self.port, login_fields("roamer", PASSWORD), source=home)[:2]))
                status, headers, _ = post_form(self.port, login_fields("roamer", PASSWORD),
                                               source="127.0.11.%d" % (attempt + 3),
                                               cookie="VNTReportsLoginBrowser=" + browser)
                known.append(login_outcome(status, headers))
                # The browser takes the new cookie of each login.
                browser = browser_cookie(headers) or browser
            # Users at places they never used: 13 addresses, 4 tries each,
            # and one address trying 24 times.
            for number in range(13):
                for attempt in range(4):
                    new_places.append(login_outcome(*post_form(self.port, login_fields("roamer", PASSWORD),
                                                               source="127.0.12.%d" % (number + 1))[:2]))
            for attempt in range(24):
                one_address.append(login_outcome(*post_form(self.port, login_fields("roamer", PASSWORD),
                                                            source="127.0.13.1")[:2]))
        finally:
            flood.stop()

        def tally(outcomes):
            return ", ".join("%s %d" % (outcome, outcomes.count(outcome)) for outcome in sorted(set(outcomes), key=str))

        print("flood from ever new addresses: answers %s; the right password from the home address and the "
              "browser: %s; from 13 new addresses 4 times each: %s; from one new address 24 times: %s" %
              (flood.answers, tally(known), tally(new_places), tally(one_address)), file=sys.stderr)
        self.assertEqual(known, ["in"] * len(known))
        # A refusal for want of a place is no failure of the password: none
        # of them is ever throttled.
        self.assertNotIn(429, new_places + one_address)
        self.assertEqual(login_outcome(*post_form(self.port, login_fields("roamer", PASSWORD),
                                                  source="127.0.13.1")[:2]), "in")
        self.assertTrue(self.deployment.alive())

    # ---- known places across a restart ----

    def restart(self):
        """The server started again; the suite's later tests use its new port."""
        self.deployment.restart()
        type(self).port = self.deployment.port

    def test_known_places_log_in_while_guesses_hold_the_name_also_after_a_restart(self):
        self.ensure_administrator()
        self.add_user("chief")
        home = "127.0.7.1"
        self.assertTrue(logged_in(post_form(self.port, login_fields("chief", PASSWORD), source=home)[1]))
        browser = browser_cookie(post_form(self.port, login_fields("chief", PASSWORD), source="127.0.7.2")[1])
        self.assertIsNotNone(browser)
        self.assertEqual(soap_answer(self.port, "chief", PASSWORD, home), "right")
        rounds = []
        for round_number in range(2):
            if round_number:
                self.restart()
            # Wrong passwords from ever new addresses keep the name in its
            # backoff; the user's right password from each kind of place.
            guesser = Guesser(self.port, "chief")
            tries = {"new address": [], "home": [], "browser at a new address": [], "SOAP from home": []}
            try:
                wait_for(lambda: guesser.refused, "the name's backoff", process=self.deployment.process)
                for attempt in range(8):
                    tries["new address"].append(login_outcome(*post_form(
                        self.port, login_fields("chief", PASSWORD), source="127.0.8.%d" % (16 * round_number +
                                                                                          attempt + 1))[:2]))
                    tries["home"].append(login_outcome(*post_form(self.port, login_fields("chief", PASSWORD),
                                                                  source=home)[:2]))
                    status, headers, _ = post_form(
                        self.port, login_fields("chief", PASSWORD), source="127.0.9.%d" % (16 * round_number +
                                                                                          attempt + 1),
                        cookie="VNTReportsLoginBrowser=" + browser)
                    tries["browser at a new address"].append(login_outcome(status, headers))
                    # The browser takes the new cookie of each login.
                    browser = browser_cookie(headers) or browser
                    tries["SOAP from home"].append(soap_answer(self.port, "chief", PASSWORD, home))
            finally:
                guesser.stop()
            rounds.append(tries)
            print("%s: guesses answered 429: %d; the right password %s" % (
                "after a restart" if round_number else "before a restart", guesser.refused,
                "; ".join("from %s: %s" % (place, ", ".join("%s %d" % (outcome, outcomes.count(outcome))
                                                            for outcome in sorted(set(outcomes), key=str)))
                          for place, outcomes in tries.items())), file=sys.stderr)
        for tries in rounds:
            self.assertEqual(tries["home"], ["in"] * 8)
            self.assertEqual(tries["browser at a new address"], ["in"] * 8)
            self.assertEqual(tries["SOAP from home"], ["right"] * 8)
        self.assertTrue(self.deployment.alive())

    def test_a_guesser_at_the_users_own_address_gets_no_more_and_keeps_no_client_out(self):
        self.ensure_administrator()
        for name in ("sharer", "stranger", "newcomer"):
            self.add_user(name)
        home = "127.0.15.1"
        soap = soap_client(self.deployment.url, home)
        if soap is None:
            self.skipTest("python3-zeep is not installed")
        # The user's browser and SOAP client at home, before the guesser.
        status, headers, _ = post_form(self.port, login_fields("sharer", PASSWORD), source=home)
        browser = browser_cookie(headers)
        self.assertIsNotNone(browser)
        self.assertEqual([zeep_answer(soap, "sharer") for _ in range(3)], ["right"] * 3)
        # One guesser at the user's home and one, as long, at an address
        # never seen (for another name); the user's clients at home meanwhile.
        at_home = AddressGuesser(self.port, "sharer", home)
        elsewhere = AddressGuesser(self.port, "stranger", "127.0.15.2")
        tries = {"SOAP": [], "browser": [], "form without a cookie": []}
        try:
            wait_for(lambda: at_home.refused and elsewhere.refused, "both guessers' backoff",
                     process=self.deployment.process)
            deadline = time.monotonic() + 8
            while time.monotonic() < deadline:
                tries["SOAP"].append(zeep_answer(soap, "sharer"))
                status, headers, _ = post_form(self.port, login_fields("sharer", PASSWORD), source=home,
                                               cookie="VNTReportsLoginBrowser=" + browser)
                tries["browser"].append(login_outcome(status, headers))
                # A browser takes the new cookie of each login.
                browser = browser_cookie(headers) or browser
                tries["form without a cookie"].append(login_outcome(*post_form(
                    self.port, login_fields("sharer", PASSWORD), source=home)[:2]))
        finally:
            at_home.stop()
            elsewhere.stop()
        # Bursts of wrong passwords at once, from another address of the
        # user's and from one never seen.
        self.assertTrue(logged_in(post_form(self.port, login_fields("sharer", PASSWORD), source="127.0.15.3")[1]))
        bursts = {}
        for label, source, name in (("the user's", "127.0.15.3", "sharer"), ("a new", "127.0.15.4", "newcomer")):
            answers = run_together([lambda number=number, source=source, name=name: post_form(
                self.port, {"Username": name, "Password": "burst-%d" % number}, source=source)
                for number in range(64)])
            bursts[label] = sum(1 for _, _, page in answers if checked(page))
        print("a guesser at the user's home for %.1f s: %d checked (%d answered 429); at an address never seen: "
              "%d checked (%d answered 429); the right password meanwhile at home %s; 64 wrong passwords at once "
              "checked: %s" % (
                  at_home.seconds, at_home.checked, at_home.refused, elsewhere.checked, elsewhere.refused,
                  "; ".join("by %s: %s" % (client, ", ".join("%s %d" % (outcome, outcomes.count(outcome))
                                                             for outcome in sorted(set(outcomes), key=str)))
                            for client, outcomes in tries.items()),
                  ", ".join("%d at %s address" % (count, label) for label, count in bursts.items())),
              file=sys.stderr)
        self.assertEqual(tries["SOAP"], ["right"] * len(tries["SOAP"]))
        self.assertEqual(tries["browser"], ["in"] * len(tries["browser"]))
        self.assertLessEqual(at_home.checked, checks_bound(at_home.seconds))
        self.assertLessEqual(elsewhere.checked, checks_bound(elsewhere.seconds))
        self.assertLessEqual(max(bursts.values()), 5)
        self.assertTrue(self.deployment.alive())

    def test_soap_clients_of_one_address_are_not_refused_while_the_record_is_cold(self):
        self.ensure_administrator()
        self.add_user("soapclient")
        source = "127.0.10.1"
        self.assertEqual(soap_answer(self.port, "soapclient", PASSWORD, source), "right")
        # After a start, once the server's connections to its database are
        # open (as at the end of the record on a server that has run a
        # while), 16 clients of one address with the right password, all at
        # once, each asking again as soon as it is answered, for 6 s.
        self.restart()
        run_together([lambda: raw_request(self.port, "GET", "/webreports", source="127.0.10.2")] * 16)
        outcomes = []
        lock = threading.Lock()
        together = threading.Barrier(16)
        deadline = time.monotonic() + 6

        def client():
            together.wait()
            while time.monotonic() < deadline:
                outcome = soap_answer(self.port, "soapclient", PASSWORD, source)
                with lock:
                    outcomes.append(outcome)

        run_together([client] * 16)
        print("16 SOAP clients of one address for 6 s after a start: %s" %
              ", ".join("%s %d" % (outcome, outcomes.count(outcome)) for outcome in sorted(set(outcomes), key=str)),
              file=sys.stderr)
        self.assertGreater(len(outcomes), 16)
        self.assertEqual(outcomes, ["right"] * len(outcomes))
        self.assertTrue(self.deployment.alive())

    def test_guesses_of_one_users_password_are_bounded_whatever_the_addresses(self):
        self.ensure_administrator()
        self.add_user("target")
        # The user logs in once from home, with a browser of the own.
        home = "127.0.5.1"
        browser = Client(self.deployment.url)
        status, headers, _ = post_form(self.port, login_fields("target", PASSWORD), source=home)
        self.assertTrue(logged_in(headers))
        browser.login("target")
        # 160 wrong passwords from 160 new addresses, four at a time.
        outcomes = []
        lock = threading.Lock()
        addresses = iter(range(160))

        def guess():
            for number in addresses:
                status, _, page = post_form(self.port, {"Username": "target", "Password": "guess-%d" % number},
                                            source="127.1.%d.%d" % (number // 250, number % 250 + 1))
                with lock:
                    outcomes.append("checked" if checked(page) else status)

        began = time.monotonic()
        run_together([guess] * 4)
        elapsed = time.monotonic() - began
        checks = outcomes.count("checked")
        # Ten free checks, then one at 1, 3, 7, 15 ... s.
        bound = 10 + int(math.log2(elapsed + 1)) + 1
        print("rotating addresses: %d wrong passwords in %.1f s, %d checked, %d answered 429 (bound %d)" %
              (len(outcomes), elapsed, checks, outcomes.count(429), bound), file=sys.stderr)
        self.assertEqual(len(outcomes), 160)
        self.assertLessEqual(checks, bound)
        self.assertEqual(outcomes.count(429), 160 - checks)
        # From home, after a typo there, while a guesser keeps the name's
        # backoff going, the user logs in; so does the user's browser from a
        # new address.
        status, _, page = post_form(self.port, login_fields("target", "typo"), source=home)
        self.assertTrue(checked(page), page[-300:])
        post_form(self.port, {"Username": "target", "Password": "guess"}, source="127.1.200.2")
        status, headers, _ = post_form(self.port, login_fields("target", PASSWORD), source=home)
        self.assertTrue(logged_in(headers), status)
        cookies = {cookie.name: cookie.value for cookie in browser.cookies}
        self.assertIn("VNTReportsLoginBrowser", cookies)
        status, headers, _ = post_form(self.port, login_fields("target", PASSWORD), source="127.1.200.3",
                                       cookie="VNTReportsLoginBrowser=" + cookies["VNTReportsLoginBrowser"])
        self.assertTrue(logged_in(headers), status)

    def test_large_forms_of_logged_in_users_are_refused_before_they_are_parsed(self):
        self.ensure_administrator()
        self.add_user("bigreader", read_only=True)
        writer = self.member()
        reader = Client(self.deployment.url)
        reader.login("bigreader")
        form = b"page=CreateNewReport2&ReportType=sc&pad=" + b"p" * (15 * MIB // 2)

        def post(client):
            return raw_request(self.port, "POST", "/webreports", form,
                               {"Content-Type": "application/x-www-form-urlencoded",
                                "Cookie": self.session_cookie(client)})

        # Four at once first, so that the request threads they need exist
        # (each thread's stack and the sanitizer's own records of it).
        answers = run_together([lambda: post(writer)] * 4)
        before = self.deployment.memory("VmRSS")
        self.deployment.reset_memory_peak()
        answers += [post(client) for client in [writer] * 16 + [reader] * 4]
        answers += run_together([lambda: post(writer)] * 4)
        peak = self.deployment.memory("VmHWM") - before
        after = self.deployment.memory("VmRSS")
        print("large forms: memory %d KiB before, peak growth %d KiB, %d KiB after (%+d KiB)" %
              (before, peak, after, after - before), file=sys.stderr)
        for status, _, page in answers[:20] + answers[24:]:
            self.assertEqual(status, 200, page[:300])
            self.assertIn("The request is too large.", page)
        for status, _, page in answers[20:24]:
            # Refused unread: the answer, or the connection closed while the
            # client was still sending.
            self.assertIn(status, (None, 200), page[:300])
            if status == 200:
                self.assertIn("The request is too large.", page)
        self.assertIn("createForm", writer.get("page=CreateNewReport")[2])
        self.assertIn("wr_logout", reader.get("page=CreateNewReport2&ReportType=sc")[2])
        # Parsed, each took the server up by 14.5 MB and kept it. Each body
        # now lies in a mapping of its own, unmapped when the request ends,
        # outside the address sanitizer's allocator as outside the system's.
        self.assertLess(after - before, 24 * 1024)
        self.assertLess(peak, 96 * 1024)
        self.assertTrue(self.deployment.alive())

    # ---- pages ----

    def test_pages_refuse_frames_and_foreign_scripts(self):
        self.ensure_administrator()
        member = self.member()
        for client, query in ((Client(self.deployment.url), "page=CreateNewReport"),
                              (member, "page=CreateNewReport"), (member, "page=EvaluateRelevance&expr=1")):
            with self.subTest(query=query):
                status, headers, _ = client.get(query)
                headers = {name.lower(): value for name, value in headers.items()}
                self.assertEqual(headers.get("x-frame-options"), "DENY")
                policy = headers.get("content-security-policy", "")
                self.assertIn("frame-ancestors 'none'", policy)
                self.assertIn("script-src 'self' 'unsafe-inline'", policy)
                self.assertIn("object-src 'none'", policy)

    def test_html_answers_are_shown_as_text(self):
        self.ensure_administrator()
        member = self.member()
        for expression in ('html "<script>alert(1)</script>"', 'html "<img src=x onerror=alert(1)>"'):
            for status, _, page in (member.get("page=EvaluateRelevance&expr=" + urllib.parse.quote(expression)),
                                    member.post({"page": "EvaluateRelevance", "expr": expression})):
                with self.subTest(expression=expression):
                    self.assertEqual(status, 200)
                    shown = re.search(r'<div style="background-color: #DDDDDD;">(.*?)</div>', page, re.S).group(1)
                    self.assertNotIn("<script", shown)
                    self.assertNotIn("<img", shown)
                    self.assertIn("&lt;", shown)

    def test_credentials_in_an_address_are_refused(self):
        self.ensure_administrator()
        client = Client(self.deployment.url)
        query = urllib.parse.urlencode({"page": "LoggingIn", "fwdpage": "CreateNewReport", "Username": "admin",
                                        "Password": PASSWORD})
        status, headers, page = client.get(query)
        self.assertIn("Credentials are accepted only in a posted login form.", page)
        self.assertNotIn("VNTReportsLoginSession=", headers.get("Set-Cookie", ""))
        self.assertEqual(list(client.cookies), [])

    def test_a_logout_is_only_a_posted_form(self):
        self.ensure_administrator()
        member = self.member()
        token = {cookie.name: cookie.value for cookie in member.cookies}["VNTReportsLoginSession"]
        sessions = "select count(*) from SESSION where SessionToken = '%s'" % token
        status, _, page = member.get("LogoutRequest=1&page=CreateNewReport")
        self.assertIn("createForm", page)
        self.assertEqual(self.deployment.sql(sessions), "1")
        # The page's own logout is a posted form.
        self.assertRegex(page, r'<form method="POST" action="/webreports"[^>]*><input type=hidden '
                               r'name="LogoutRequest" value="1"><input type="submit"[^>]*id="wr_logout"')
        status, _, page = member.post({"LogoutRequest": "1"})
        self.assertIn("Please enter your username and password", page)
        self.assertEqual(self.deployment.sql(sessions), "0")

    def test_read_only_users_are_refused_the_relevance_page_under_both_names(self):
        self.ensure_administrator()
        member = self.member()
        self.deployment.registry(REPORTS_KEY, "AllowReadOnlyUsers", "1", "REG_DWORD")
        self.deployment.sql("insert into USER_DEFAULT_MISC (Username, UserSetting, SettingValue) "
                            "values ('admin', 'ReadOnlyUser', '1')")
        refused = "As a Read-Only user, you do not have sufficient permissions to access this page."
        # The relevance page carries its title under both names.
        for page_name in ("EvaluateRelevance", "ZIV"):
            self.assertIn("<title>Evaluate Relevance - Web Reports</title>", member.get("page=" + page_name)[2])
        try:
            for page_name in ("EvaluateRelevance", "ZIV"):
                for status, _, page in (member.get("page=%s&expr=1%%2B2" % page_name),
                                        member.post({"page": page_name, "expr": "1 + 2"})):
                    with self.subTest(page=page_name):
                        self.assertIn(refused, page)
                        self.assertNotIn('<div style="background-color: #DDDDDD;">', page)
                        self.assertIn("<title>Evaluate Relevance - Web Reports</title>", page)
            # Every refusal carries its page's own title, not its name.
            for query, title in (("page=CreateNewReport", "Create Report"),
                                 ("page=ScheduledActivity", "Scheduled Activities"),
                                 ("page=SaveReport&oldPage=CreateNewReport2&ReportType=sc", "Store Report")):
                with self.subTest(page=query):
                    _, _, page = member.get(query)
                    self.assertIn(refused, page)
                    self.assertIn("<title>%s - Web Reports</title>" % title, page)
        finally:
            self.deployment.sql("delete from USER_DEFAULT_MISC where UserSetting = 'ReadOnlyUser'")

    def test_the_debug_log_is_private(self):
        self.ensure_administrator()
        self.member()
        wait_for(lambda: os.path.exists(self.deployment.debug_log), "the debug log", process=self.deployment.process)
        mode = stat.S_IMODE(os.stat(self.deployment.debug_log).st_mode)
        self.assertEqual(mode, 0o600, oct(mode))


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
