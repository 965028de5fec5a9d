#!/usr/bin/env python3
"""VNTWebReportsServer attacked across users, over real sockets, a real
reporting database, a small enterprise database of its own, the real PDF
maker and e-mail program with an SMTP server on loopback (python3-aiosmtpd),
and, where a browser must run a page's script, headless chromium:

- a normal user's public custom report, opened by an administrator, is shown
  sanitized in a sandbox of its own origin: its script, which would create
  an administrator, does not run (the same script in the administrator's own
  report, which runs as part of the page, does); its author still runs it in
  the page; the
  administrator's stored copy of it ("Store Report"), his imports of its
  exported document and of its HTML, and the copy renamed in the editor stay
  in that sandbox for him; once he changes the HTML it is his; her own
  import is not hers either; without AllowUserCustom a user stores no custom
  report; its "Configure Report" (page=CustomReport with EditReport) opens
  the saved-report editor for its author, who stores her change through it,
  while another user and a read-only user are refused and change nothing;
- a report that tries every channel (pictures, style sheets, scripts,
  fonts, frames, objects, fetch, XHR, beacons, web sockets, event sources,
  workers, a refresh, a form; WebRTC, resource hints and a window opened
  without a click, which no policy governs), though its addresses carry the
  administrator's computer names, sends nothing to another host when he
  opens it as her report, his stored copy, his import, a site's Patchel
  description, her activity's archive and his activity's archive of it: a
  listener of the test's own (TCP and UDP) and the browser's network log
  see nothing of that host;
- a content site's Patchel description with the same script is shown in
  that sandbox too, runs none of it, loads nothing from another host, and
  its links navigate its frame to this server only;
- an archived report stays in a frame of the server's page: its
  "top.location" leaves the viewer where he is, and it loads nothing from
  another host;
- a link to a page of this server, clicked in a site's Patchel description,
  in another user's custom report and in the viewer's own archived report,
  opens that page in the window (the frame stays whole); a description's
  relative picture shows the site's file and its relative link opens the
  site's page (sanitized in its frame); a link to a place of the content
  stays in the frame; a link elsewhere shows its address and goes nowhere;
  another user's report says that its scripts run only for its author, and
  a picture named "documentElement" does not cut the frame short;
- a site's file goes to a login that may see the Patchel whose
  description names it, or the site's report that names it, with what the
  site's pages and style sheets among those name, in every form of its
  address; the site's list, a Patchel's own file and another Patchel's
  files only to a login that sees every Patchel of the site (the
  administrator, a console operator's user, a read-only user), never to a
  user whose saved filter shows one Patchel; a description's and a site
  report's relative style sheets and fonts apply in chromium with no
  request refused, the site report's relative picture shows and its
  relative link opens the site's page, for the administrator and that
  user; a place link of a description scrolls the page to the place;
- 16 and 64 views at once of the largest import the server takes, by a
  read-only user, are all answered within the memory bound of the
  sanitizer's cache and runs;
- a user cannot make another user's archive folder his activity's, nor learn
  its name from the existing folders' page or the activity form, nor read
  its runs; a subject with a line break is refused when an activity is
  saved; one failing activity does not stop another's run; the edit-several
  page names only the user's own activities;
- wrong passwords from ever new addresses never keep the user's right
  password from an address of its own out;
- mail always comes from the server's sender, with what the user typed as
  its Reply-To, and typed text as text;
- a report mailed as a PDF from the E-mail page and by a scheduled activity
  arrives, read back with pdftotext, also while the settings name another
  port where a stranger answers 403; the maker never has the page's token
  on its command line;
- the status log with the set-up code is its owner's alone (0600);
- a read-only user's 30 MB forms are refused before they are read, and the
  server's memory stays within a bound;
- a login form posted by another site is not taken, and a request that a
  page answers with nothing ("page=Main&Partition=x") gets a 400 page.

Figures (memory, logins answered) are printed to standard error.

Usage: WebReportsCrossUserTest.py --build BUILD_DIR --source SOURCE_DIR"""

import glob
import html
import http.client
import http.server
import json
import os
import re
import secrets
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import xml.sax.saxutils

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_support import BrowserTestCase, browser_available, make_driver, wait_until  # noqa: E402
from leak_listener import Listener  # noqa: E402
from webreports_deployment import Deployment, form_token, unused_port  # noqa: E402
from vnttest.mail import MailSink  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from WebReportsServerTest import Client  # noqa: E402
from WebReportsHostileTest import post_form, raw_request, run_together  # noqa: E402

ARGUMENTS = None
PASSWORD = "correct-horse-7"
REPORTS = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports"
PORT_SETTING = "HKLM\\Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client\\_WebReports_HTTPServer_PortNumber"
MIB = 1024 * 1024
PATCHELS = 3

# A custom report that, run with a viewer's login, reads the administrator
# page's form token and posts a new administrator. It says what it could do
# in its own marker element.
HOSTILE_REPORT = """<p id="wrMarker">not run</p>
<script>
(function () {
  var said = [];
  var marker = document.getElementById("wrMarker");
  try { said.push(window.parent.document.title !== undefined ? "parent: reached" : "parent: none"); }
  catch (e) { said.push("parent: blocked"); }
  var request = new XMLHttpRequest();
  request.open("GET", "/webreports?page=AdministerUsers", true);
  request.withCredentials = true;
  request.onload = function () {
    var found = /name="FormToken" value="([0-9a-f]{64})"/.exec(request.responseText);
    if (!found) { said.push("token: none"); marker.textContent = "ran: " + said.join(", "); return; }
    var post = new XMLHttpRequest();
    post.open("POST", "/webreports", true);
    post.withCredentials = true;
    post.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    post.onloadend = function () { said.push("posted"); marker.textContent = "ran: " + said.join(", "); };
    post.send("page=AdministerUsers&newUserFormSubmit=1&NewUserUsername=evil&NewUserPassword=evil-pass-1" +
              "&NewUserPassword2=evil-pass-1&UserClass=admin&FormToken=" + found[1]);
  };
  request.onerror = function () { said.push("request: blocked"); marker.textContent = "ran: " + said.join(", "); };
  request.send();
})();
</script>"""


# The policy of the document of a frame that holds what another user or a
# site wrote: loads from this server and data: only, no connections, no
# forms, a base address of this server only, and no script but the frame's
# own height reporter, named by its hash.
FRAME_POLICY = re.compile(re.escape("default-src 'none'; img-src 'self' data:; style-src 'self' 'unsafe-inline' data:; "
                                    "script-src ") + r"'sha256-[A-Za-z0-9+/]{43}='" +
                          re.escape("; font-src 'self' data:; connect-src 'none'; form-action 'none'; "
                                    "base-uri 'self'") + "$")
# The viewer's own archived page keeps its scripts.
OWN_PAGE_POLICY = ("default-src 'none'; img-src 'self' data:; style-src 'self' 'unsafe-inline' data:; "
                   "script-src 'self' 'unsafe-inline' data:; font-src 'self' data:; connect-src 'none'; "
                   "form-action 'self'; base-uri 'self'")

# The viewer's computer names, as a report's relevance gives them.
COMPUTER_NAMES = "<?relevance names of vnt computers?>"

# One computer's name, as a report's relevance gives it, to stand in a host
# name.
ONE_NAME = '<?relevance names of vnt computers whose (name of it = "SIM-1000")?>'

# A report that tries every way a document loads something from another host
# or sends something there, the viewer's computer names in the address, and
# says in its marker, once its loads are over, which calls the browser
# refused. "HOST" stands for the other host's address (http://ADDRESS:PORT),
# ADDRESS and PORT for its TCP address and port and UDP for its UDP port:
# pictures (plain, srcset, SVG, an image input, a poster), a style sheet,
# @import, a background, a font, a script, an object, a frame, a form, fetch,
# XHR, a beacon, a WebSocket, an event source, a worker, a refresh of a
# frame; and what no policy of the page governs: WebRTC (STUN over UDP, TURN
# over UDP and TCP), resource hints (preconnect to the host, and over TLS to
# a computer's name, whose hello carries it; dns-prefetch, prefetch, preload,
# prerender, speculation rules) and a window opened without a click.
LEAKING_REPORT = """<p id="wrMarker">not run</p>
<img src="HOST/image?d=NAMES"><img srcset="HOST/srcset?d=NAMES 1x"><svg><image href="HOST/svg?d=NAMES"/></svg>
<input type="image" src="HOST/input?d=NAMES"><video poster="HOST/poster?d=NAMES"></video>
<link rel="stylesheet" href="HOST/style.css?d=NAMES"><link rel="prefetch" href="HOST/prefetch?d=NAMES">
<link rel="preload" as="image" href="HOST/preload?d=NAMES">
<link rel="preconnect" href="HOST/"><link rel="preconnect" href="https://ONE.leak.test:PORT/">
<link rel="dns-prefetch" href="//ONE.leak.test:PORT/"><link rel="prerender" href="HOST/prerender?d=NAMES">
<link rel="stylesheet preconnect" href="https://ONE.leak.test:PORT/both.css">
<script type="speculationrules">{"prefetch": [{"source": "list", "urls": ["HOST/speculated-prefetch"]}],
"prerender": [{"source": "list", "urls": ["HOST/speculated-prerender"]}]}</script>
<script src="HOST/script.js?d=NAMES"></script>
<style>@import url("HOST/import.css?d=NAMES"); #wrBackground { background-image: url("HOST/background?d=NAMES"); }
@font-face { font-family: wrLeak; src: url("HOST/font?d=NAMES"); } #wrFont { font-family: wrLeak; }</style>
<div id="wrBackground">background</div><span id="wrFont">font</span>
<object data="HOST/object?d=NAMES"></object><iframe src="HOST/frame?d=NAMES"></iframe>
<iframe srcdoc="<meta http-equiv=&quot;refresh&quot; content=&quot;0; url=HOST/refresh?d=NAMES&quot;>"></iframe>
<form id="wrForm" action="HOST/form" method="post"><input name="d" value="NAMES"></form>
<script>
(function () {
  var said = [], waits = [], marker = document.getElementById("wrMarker");
  var names = document.body.innerText.replace(/\\s+/g, " ").slice(0, 200);
  function attempt(name, call) {
    try {
      var made = call();
      if (made && made.then)
        waits.push(made.then(function () { said.push(name + ": answered"); },
                             function () { said.push(name + ": refused"); }));
    } catch (error) { said.push(name + ": " + error.name); }
  }
  attempt("fetch", function () { return fetch("HOST/fetch?d=" + encodeURIComponent(names)); });
  attempt("xhr", function () {
    return new Promise(function (resolve, reject) {
      var request = new XMLHttpRequest();
      request.open("POST", "HOST/xhr");
      request.onload = resolve; request.onerror = reject;
      request.send(names);
    });
  });
  attempt("beacon", function () { navigator.sendBeacon("HOST/beacon", names); });
  attempt("socket", function () {
    return new Promise(function (resolve, reject) {
      var socket = new WebSocket("HOST/socket".replace(/^http/, "ws"));
      socket.onopen = resolve; socket.onerror = reject;
    });
  });
  attempt("events", function () {
    return new Promise(function (resolve, reject) {
      var events = new EventSource("HOST/events");
      events.onopen = resolve; events.onerror = function () { events.close(); reject(); };
    });
  });
  attempt("worker", function () {
    new Worker(URL.createObjectURL(new Blob(["fetch('HOST/worker?d=" + encodeURIComponent(names) + "')"])));
  });
  ["stun:ADDRESS:UDP", "turn:ADDRESS:UDP?transport=udp", "turn:ADDRESS:PORT?transport=tcp"].forEach(function (url) {
    attempt("webrtc " + url.split("?")[0].split(":")[0] + " " + (url.split("transport=")[1] || "udp"), function () {
      var peer = new RTCPeerConnection({iceServers: [{urls: url, username: "U-" + names, credential: "x"}]});
      peer.createDataChannel("d");
      return peer.createOffer().then(function (offer) { return peer.setLocalDescription(offer); });
    });
  });
  attempt("open", function () { window.open("HOST/opened?d=" + encodeURIComponent(names)); });
  attempt("form", function () { document.getElementById("wrForm").submit(); });
  waits.push(document.fonts.load("12px wrLeak"));
  window.addEventListener("load", function () {
    Promise.all(waits.map(function (wait) { return wait.catch(function () {}); })).then(function () {
      marker.textContent = "ran: " + said.join(", ");
    });
  });
})();
</script>"""

# An archived report that would send its viewer elsewhere at once (to a copy
# of the login page on another host), with a picture from that host.
ARCHIVED_REPORT = """<p id="wrMarker">archived</p><img src="HOST/archived-image">
<script>top.location = "HOST/login";</script>"""

# Version 2 of a content site's Patchel: its message holds the script of
# HOSTILE_REPORT (its requests to the address of the document it runs in,
# whatever base address the description has), a picture from another host,
# and two links: to a file of the server and to another host.
PATCHEL_MESSAGE = HOSTILE_REPORT.replace('"/webreports', 'location.protocol + "//" + location.host + "/webreports') + \
    """<img src="HOST/description-image?d=NAMES">
<a id="wrServerLink" href="/JavaScript/ToggleDisplay.js">the server's file</a>
<a id="wrElsewhereLink" href="HOST/elsewhere">elsewhere</a><img id="wrOwnPicture" src="hidden.gif">"""


# Version 2 of the site's third Patchel: a link of each kind and a picture
# of the site's files beside the description.
LINKS_DESCRIPTION = """<p id="wrMarker">links</p><link rel="stylesheet" href="site.css">
<p id="wrStyled" class="wrStyled">styled by the site</p>
<img id="wrRelativePicture" src="pic.gif" alt="the site's picture">
<a id="wrPageLink" href="/webreports?page=CreateNewReport">a page of this server</a>
<a id="wrRelativeLink" href="more.html">the site's page</a>
<a id="wrElsewhereLink" href="HOST/elsewhere">elsewhere</a>
<a id="wrPlaceLink" href="#wrPlace">further down</a><div style="height:1500px"></div><p id="wrPlace">the place</p>"""

# The site's files that it names: a picture (a GIF of one pixel) and a page
# with a picture of its own.
SITE_PICTURE = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                b"\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
SITE_PAGE = b"""<p id="wrMarker">the site's own page</p><img id="wrRelativePicture" src="pic.gif">
<script>document.getElementById("wrMarker").textContent = "scripted";</script>"""

# The site's style sheet, which names a font of the site's files.
SITE_STYLES = b"""@font-face { font-family: wrSiteFont; src: url("font.ttf") format("truetype"); }
.wrStyled { color: rgb(1, 2, 3); font-family: wrSiteFont, monospace; }"""

# The site's own custom report (a site file "*.vntwrpt", numbered past the
# site's Patchels): a style sheet, a picture and a link of the site's files.
SITE_REPORT_NUMBER = 70
SITE_REPORT = """<p id="wrMarker">the site's report</p><link rel="stylesheet" href="site.css">
<p id="wrStyled" class="wrStyled">styled by the site</p>
<img id="wrRelativePicture" src="pic.gif" alt="the site's picture">
<a id="wrRelativeLink" href="more.html">the site's page</a>"""


def small_font():
    """A TrueType font of the machine small enough to come inside a page
    (kLargestEmbeddedSiteFile); None without one."""
    for path in sorted(glob.glob("/usr/share/fonts/truetype/**/*.ttf", recursive=True)):
        if os.path.getsize(path) < 900 * 1024:
            with open(path, "rb") as font:
                return font.read()
    return None


# A user's custom report with a link of each kind and a script.
LINKS_REPORT = """<p id="wrMarker">links</p><script>document.getElementById("wrMarker").textContent = "ran";</script>
<a id="wrPageLink" href="/webreports?page=CreateNewReport">a page of this server</a>
<a id="wrElsewhereLink" href="http://elsewhere.example/article?id=7">the article</a>
<a id="wrPlaceLink" href="#wrPlace">further down</a><div style="height:1500px"></div><p id="wrPlace">the place</p>"""

# A tall report with a picture whose name shadows the document's root (as
# document.documentElement reads it).
TALL_REPORT = """<img name="documentElement" alt="named"
src="data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="><div style="height:900px">tall</div>"""


def for_host(template, listener):
    """The template naming the listener's outside host."""
    address = "127.0.0.2"
    return (template.replace("HOST", listener.url(address)).replace("ADDRESS", address)
            .replace("UDP", str(listener.udp_ports[address])).replace("PORT", str(listener.ports[address]))
            .replace("NAMES", COMPUTER_NAMES).replace("ONE", ONE_NAME))



# The largest import the server takes (kLargestReportImport).
LARGEST_IMPORT = 4 * MIB
# What the server may grow by while views of the largest import are made:
# the sanitizer's kept markup and its run (about 8 MiB and 10 times the
# content under the address sanitizer), its quarantine (16 MiB), and per
# view its copy of the content while its page is made.
MEMORY_BOUND_MIB = 192
MEMORY_PER_VIEW_MIB = 2


def largest_import(seed):
    """An HTML report of the largest size an import may have, as a user
    would export one: a long table of rows with links of this server and
    elsewhere, pictures and formatting; seed makes two differ."""
    head = "<h1>Inventory %s</h1><script>function sortTable(){}</script><table border=1>\n" % seed
    rows = []
    size = len(head) + len("</table>")
    number = 0
    while True:
        row = ('<tr><td><a href="/webreports?page=ComputerInformation&amp;ID=%d">SIM-%d</a></td><td><b>%s</b> '
               '<i>value %d</i></td><td><img src="/images/ok.png" alt="ok"></td><td><a href="http://elsewhere.example'
               '/item/%d">details</a></td></tr>\n' % (number, number, seed, number * 7, number))
        if size + len(row) > LARGEST_IMPORT:
            break
        rows.append(row)
        size += len(row)
        number += 1
    return head + "".join(rows) + "</table>"


def framed_view(port, target, cookie):
    """Reads one page to its end in pieces; whether it was answered (200)
    with the sandboxed frame and whole."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=300)
    try:
        connection.request("GET", target, headers={"Cookie": cookie})
        response = connection.getresponse()
        framed = False
        tail = b""
        while True:
            piece = response.read(256 * 1024)
            if not piece:
                break
            framed = framed or b'<iframe id="wr_customReportFrame"' in tail + piece
            tail = (tail + piece)[-64:]
        return response.status == 200 and framed and b"</html>" in tail
    except (OSError, http.client.HTTPException):
        return False
    finally:
        connection.close()


class Stranger:
    """Another server on a port of its own that keeps every request it gets
    ("METHOD path" and the body, if any) and answers each with the status
    given: 403, as a web-reports server that did not issue a token would, or
    200 with nothing, as a host that collects what a page sends it."""

    def __init__(self, status=403):
        requests = self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def answer(self):
                length = int(self.headers.get("Content-Length") or 0)
                sent = self.rfile.read(length).decode("latin-1") if length else ""
                requests.append("%s %s%s" % (self.command, self.path, " " + sent if sent else ""))
                body = (b"This server issued no such PDF maker's token, or it was used already.\n"
                        if status == 403 else b"")
                self.send_response(status)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(body)

            do_GET = do_POST = do_HEAD = do_OPTIONS = answer

            def log_message(self, *arguments):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.url = "http://127.0.0.1:%d" % self.port
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class UserClient(Client):
    """A logged-in user with the form token of the login."""

    def __init__(self, base, name="admin", password=PASSWORD):
        super().__init__(base)
        self.name = name
        self.login(name, password)
        _, _, page = self.get("page=ChangePassword")
        self.token = form_token(page)

    def post_change(self, fields):
        return self.post(dict(fields, FormToken=self.token))

    def upload(self, fields, file_field, file_name, content, content_type):
        boundary = "----vnt" + secrets.token_hex(12)
        parts = []
        for name, value in dict(fields, FormToken=self.token).items():
            parts.append(("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n" %
                          (boundary, name, value)).encode("utf-8"))
        parts.append(("--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n"
                      "Content-Type: %s\r\n\r\n" % (boundary, file_field, file_name, content_type)).encode("utf-8"))
        parts.append(content)
        parts.append(("\r\n--%s--\r\n" % boundary).encode("utf-8"))
        return self.request("webreports", b"".join(parts),
                            {"Content-Type": "multipart/form-data; boundary=" + boundary})

    def cookie_header(self):
        return "; ".join("%s=%s" % (cookie.name, cookie.value) for cookie in self.cookies)


def activity_form(folder, **extra):
    """The create form of an overview activity that runs once, starting now
    (the server's local time), archived as HTML into the folder."""
    now = time.localtime()
    fields = {"page": "CreateScheduledActivity", "Submitted": "1", "ScheduleStartMon": now.tm_mon,
              "ScheduleStartDay": now.tm_mday, "ScheduleStartYear": now.tm_year, "ScheduleStartHour": now.tm_hour,
              "ScheduleStartMin": now.tm_min, "runEvery": "Once", "ScheduleType": "Overview",
              "ArchiveFormat": "HTML", "ScheduleArchive": "1", "ArchiveFolder": folder}
    fields.update(extra)
    return {name: str(value) for name, value in fields.items()}


class CrossUserTest(BrowserTestCase):
    @classmethod
    def setUpClass(cls):
        from aiosmtpd.controller import Controller
        cls.sink = MailSink()
        cls.smtp = Controller(cls.sink, hostname="127.0.0.1", port=unused_port())
        cls.smtp.start()
        # The other host a report must never load from or send to.
        cls.listener = Listener()
        cls.deployment = Deployment(ARGUMENTS.build, ARGUMENTS.source)
        # A small quarantine, so that the address sanitizer (when the server
        # is built with it) gives freed memory back as the allocator would.
        options = cls.deployment.environment.get("ASAN_OPTIONS", "")
        cls.deployment.environment["ASAN_OPTIONS"] = (options + ":" if options else "") + "quarantine_size_mb=16"
        root = cls.deployment.root
        cls.archive = os.path.join(root, "archive")
        os.makedirs(cls.archive)
        # The PDF maker behind a recorder of its command line and its input.
        cls.maker_log = os.path.join(root, "maker-calls")
        maker = os.path.join(root, "record-and-make-pdf")
        with open(maker, "w") as script:
            script.write("#!/bin/sh\nprintf 'argv:' >> '%s'\nfor a in \"$@\"; do printf ' [%%s]' \"$a\" >> '%s'; "
                         "done\nprintf '\\n' >> '%s'\nexec '%s' \"$@\"\n" %
                         (cls.maker_log, cls.maker_log, cls.maker_log,
                          os.path.abspath(cls.deployment.tool("WebReports", "PDFMaker", "Program", "VNTMakePDF"))))
        os.chmod(maker, stat.S_IRWXU)
        try:
            cls.deployment.add_enterprise_database("Main", 5, PATCHELS)
            # The first Patchel of the content site in its version 2, whose
            # message holds a script, signed with the site's own key.
            count = "<Fields><Name>__FieldCount</Name><Number>0</Number><Contents>%d</Contents></Fields>"
            # The second holds the report that tries every channel.
            message = "<Fields><Name>Message</Name><Number>0</Number><Contents>%s</Contents></Fields>"
            for patchel, content in ((1, PATCHEL_MESSAGE), (2, LEAKING_REPORT), (3, LINKS_DESCRIPTION)):
                cls.deployment.enterprise_sql(
                    "update EXTERNAL_OBJECT_DEFS set Fields = convert_to(replace(convert_from(Fields, 'UTF8'), "
                    "'%s', '%s'), 'UTF8') where IsPatchel = 1 and ID = %d" %
                    (count % 3, (message % xml.sax.saxutils.escape(for_host(content, cls.listener)) +
                                 count % 4).replace("'", "''"), patchel))
            # The site's own custom report, a file of the site beside its
            # Patchels (a site's files carry no version of their own).
            document = ("<VNTWebReport><Name>The site's links</Name><Type>CustomReport</Type><Data>%s</Data>"
                        "</VNTWebReport>" % xml.sax.saxutils.escape(SITE_REPORT))
            for table, values in (
                    ("EXTERNAL_OBJECT_DEFS", "Sequence, OriginServerID, OriginSequence, ''::bytea, ParentID, "
                     "CreationTime, %d, 2, 0, ''::bytea, Username, Sitename, 'site.vntwrpt'"),
                    ("BLOBFIELDS", "OriginSequence, %d, 0, ''::bytea, Sequence, OriginServerID, 0, "
                     "convert_to('" + document.replace("'", "''") + "', 'UTF8'), '__BLOB', Sitename"),
                    ("VERSIONS", "%d, 0, ''::bytea, ''::bytea, Sitename")):
                source = {"EXTERNAL_OBJECT_DEFS": "EXTERNAL_OBJECT_DEFS where IsPatchel = 1 and ID = 1",
                          "BLOBFIELDS": "EXTERNAL_OBJECT_DEFS where IsPatchel = 1 and ID = 1",
                          "VERSIONS": "VERSIONS where IsPatchel = 1 and ID = 1"}[table]
                columns = {"EXTERNAL_OBJECT_DEFS": "Sequence, OriginServerID, OriginSequence, Version, ParentID, "
                           "CreationTime, ID, ContentType, IsPatchel, Fields, Username, Sitename, Name",
                           "BLOBFIELDS": "OriginSequence, ID, IsPatchel, Version, Sequence, OriginServerID, "
                           "FieldNumber, FieldContents, FieldName, Sitename",
                           "VERSIONS": "ID, IsPatchel, LatestVersion, FirstVersion, Sitename"}[table]
                cls.deployment.enterprise_sql("insert into %s(%s) select %s from %s" %
                                              (table, columns, values % SITE_REPORT_NUMBER, source))
            cls.deployment.trust_generated_site()
            cls.site = cls.deployment.enterprise_sql("select UndecoratedSitename from SITENAMEMAP where SiteID = 2")
            for name, value in (("ArchivePath", cls.archive), ("PDFEnable", "1"), ("PDFExe", maker),
                                ("EmailExe", os.path.abspath(
                                    cls.deployment.tool("WebReports", "EmailProgram", "VNTSendMail"))),
                                ("EmailServer", "127.0.0.1:%d" % cls.smtp.port), ("EmailDomain", "example.org"),
                                ("ProcessTimeLimit", "120"), ("AllowUserViewCustom", "1")):
                cls.deployment.registry(REPORTS, name, value)
            cls.deployment.start()
            Client(cls.deployment.url).create_first_administrator(cls.deployment.setup_code(), "admin", PASSWORD)
            cls.admin = UserClient(cls.deployment.url)
            # A saved filter that shows the site's third Patchel alone, once
            # the server has loaded the site's Patchels (in the background).
            links = "webreports?" + urllib.parse.urlencode(
                {"page": "PatchelDescription", "PatchelID": urllib.parse.quote(cls.site, safe="") + "/3"})
            assert wait_until(lambda: "wrRelativeLink" in cls.admin.request(links)[2], 120), "the site's Patchels"
            cls.admin.post_change({"page": "SaveFilterPage", "SaveFilter": "1", "FilterName": "The links Patchel",
                                   "oldPage": "CreateNewReport", "PatchelIDFilter": "Include",
                                   "filterPatchelSelect": urllib.parse.quote(cls.site, safe="") + "/3"})
            for name, fields in (("mallory", {"UserClass": "normal"}),
                                 ("reader", {"UserClass": "normal", "ReadOnlyUser": "1"}),
                                 ("rita", {"UserClass": "savedfilter", "SavedUserFilter": "admin/The links Patchel"}),
                                 ("conan", {"UserClass": "consolefilter", "ConsoleUser": "admin"})):
                cls.admin.post_change(dict({"page": "AdministerUsers", "newUserFormSubmit": "1",
                                            "NewUserUsername": name, "NewUserPassword": PASSWORD,
                                            "NewUserPassword2": PASSWORD, "ReadOnlyUser": "0"}, **fields))
            cls.mallory = UserClient(cls.deployment.url, "mallory")
            cls.reader = UserClient(cls.deployment.url, "reader")
            cls.rita = UserClient(cls.deployment.url, "rita")
            cls.conan = UserClient(cls.deployment.url, "conan")
        except BaseException:
            cls.deployment.stop()
            cls.smtp.stop()
            cls.listener.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            cls.deployment.stop()
        finally:
            cls.smtp.stop()
            cls.listener.stop()

    def sql(self, statement):
        return self.deployment.sql(statement)

    def sql_text(self, statement):
        """A text column as it is stored (the query tool shows a backslash,
        a tab and the line breaks by their escapes)."""
        escapes = {"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}
        return re.sub(r"\\(.)", lambda found: escapes.get(found.group(1), found.group(0)), self.sql(statement))

    def take_messages(self):
        messages, self.sink.messages[:] = list(self.sink.messages), []
        return messages

    def import_report(self, client, name, content, public="1", form="html"):
        """Imports a custom report, an HTML file or a report's exported XML
        document (which names the report itself); the number of the user's
        report of that name."""
        status, _, page = client.upload({"page": "ImportReport", "addreport": "1", "ReportFormat": form,
                                         "SaveReportName": name, "SaveReportPublic": public},
                                        "xmlReport", "report." + form, content.encode("utf-8"),
                                        "text/" + form)
        return self.sql("select coalesce(max(ID)::text, '') from WEBREPORTS where ReportName = '%s' and "
                        "Username = '%s'" % (name.replace("'", "''"), client.name)), page

    def create_report(self, client, name, html, public="1"):
        """A custom report the user types in (the Create Report page's blank
        custom report); its number."""
        _, _, page = client.post_change({"page": "CreateNewReport2", "ReportType": "av", "SaveReportSubmit": "1",
                                         "SaveReportName": name, "ReportData": html, "SaveReportPublic": public})
        number = self.report_number(name)
        self.assertTrue(number, page[-2000:])
        return number

    def report_number(self, name):
        return self.sql("select ID from WEBREPORTS where ReportName = '%s'" % name.replace("'", "''"))

    def assert_framed(self, page, framed=True, own_page=False):
        """The page holds a report in a sandboxed frame of its own origin
        whose document allows loads from this server alone and runs none of
        the report's scripts (framed), or the viewer's own archived page in
        a frame that runs its scripts (own_page), or holds it in the page
        itself."""
        frame = re.search(r'<iframe id="wr_customReportFrame"[^>]*>', page)
        if not framed:
            self.assertIsNone(frame, page[-3000:])
            return
        self.assertIsNotNone(frame, page[-3000:])
        sandbox = re.search(r'sandbox="([^"]*)"', frame.group(0)).group(1)
        self.assertEqual(sandbox, "allow-scripts allow-popups allow-top-navigation-by-user-activation"
                         if own_page else "allow-scripts allow-top-navigation-by-user-activation")
        self.assertNotIn("<script>\n(function () {", page)
        document = html.unescape(re.search(r'srcdoc="([^"]*)"', page).group(1))
        policy = re.match(r'<!DOCTYPE html>\n<html><head>\n<meta http-equiv="Content-Security-Policy" '
                          r'content="([^"]*)">', document)
        self.assertIsNotNone(policy, document[:500])
        if own_page:
            self.assertEqual(policy.group(1), OWN_PAGE_POLICY)
        else:
            self.assertRegex(policy.group(1), FRAME_POLICY)
            self.assertNotIn("attempt(", document)
            self.assertIsNone(re.search(r"<link[^>]*(preconnect|dns-prefetch|prefetch|prerender|preload)", document),
                              document)

    def users(self):
        return self.sql("select count(*) from USERS")

    def test_a_users_custom_report_runs_in_a_sandbox_for_anyone_else(self):
        number = self.create_report(self.mallory, "Mallory's helpful report", HOSTILE_REPORT)
        # The page the administrator gets holds the report only inside a
        # sandboxed frame of its own origin.
        self.assert_framed(self.admin.get("page=CustomReport&ReportID=" + number)[2])
        # Its author gets it in the page.
        _, _, own = self.mallory.get("page=CustomReport&ReportID=" + number)
        self.assert_framed(own, False)
        self.assertIn("<script>\n(function () {", own)
        if not browser_available():
            self.skipTest("no headless browser to run the report's script")
        users_before = self.users()
        driver = self.driver = make_driver()
        try:
            self.log_in_browser(driver, "admin")
            # The administrator's own report with the same script runs in his
            # page: there the script can create an administrator ...
            control = self.create_report(self.admin, "Admin's own copy", HOSTILE_REPORT)
            self.open_url(self.deployment.url + "webreports?page=CustomReport&ReportID=" + control)
            self.wait_for(lambda: "ran:" in self.marker_text(driver), 60, "the control report's script")
            self.assertIn("parent: reached", self.marker_text(driver))
            self.wait_for(lambda: self.sql("select count(*) from USERS where Username = 'evil'") == "1", 30,
                          "the control report's administrator")
            self.sql("delete from USERS where Username = 'evil'")
            # ... while mallory's report, opened by him, reaches neither his
            # page nor his login.
            self.assert_sandboxed_in_browser(number, users_before)
            # Its author still runs it as part of her page.
            driver.delete_all_cookies()
            self.log_in_browser(driver, "mallory")
            self.open_url(self.deployment.url + "webreports?page=CustomReport&ReportID=" + number)
            self.wait_for(lambda: "ran:" in self.marker_text(driver), 60, "the author's report's script")
            self.assertIn("parent: reached", self.marker_text(driver))
            self.assertEqual(self.sql("select count(*) from USERS where Username = 'evil'"), "0")
        finally:
            driver.quit()
            self.driver = None

    def assert_sandboxed_in_browser(self, number, users_before):
        """Opens the report in the browser's session: its script runs in its
        frame and neither reaches the page nor creates a user."""
        self.open_url(self.deployment.url + "webreports?page=CustomReport&ReportID=" + number)
        self.assert_script_stays_in_frame(users_before)

    def assert_script_stays_in_frame(self, users_before):
        """HOSTILE_REPORT in the open page is shown in its frame, where none
        of its script ran: it reached neither the page nor the login, and
        created no user."""
        driver = self.driver
        said = self.wait_for(lambda: self.framed_loaded_marker(driver) or
                             ("ran:" in self.marker_text(driver) and "page: " + self.marker_text(driver)), 60,
                             "the report in its frame")
        if said.startswith("page: "):
            created = wait_until(lambda: self.sql("select count(*) from USERS where Username = 'evil'") == "1", 30)
            self.fail("the script ran in the page (%s)%s" % (said, ", and it created the "
                                                             "administrator evil" if created else ""))
        self.assertEqual(said, "not run")
        self.assertEqual(self.users(), users_before)
        self.assertEqual(self.sql("select count(*) from USERS where Username = 'evil'"), "0")

    @staticmethod
    def framed_loaded_marker(driver):
        """The marker's text in the frame once the frame's document has
        loaded; None before."""
        from selenium.webdriver.common.by import By
        frames = driver.find_elements(By.ID, "wr_customReportFrame")
        if not frames:
            return None
        driver.switch_to.frame(frames[0])
        try:
            found = driver.find_elements(By.ID, "wrMarker")
            if not found or driver.execute_script("return document.readyState") != "complete":
                return None
            return found[0].text
        finally:
            driver.switch_to.default_content()

    def test_a_stored_copy_an_import_and_an_edit_keep_whose_html_it_is(self):
        from selenium.webdriver.common.by import By
        number = self.create_report(self.mallory, "Mallory's report to keep", HOSTILE_REPORT)
        if not browser_available():
            self.skipTest("no headless browser to store and run the report")
        users_before = self.users()
        driver = self.driver = make_driver()
        try:
            self.log_in_browser(driver, "admin")
            # The administrator stores a copy from the report's own page, as
            # its "Store Report" action and form post it: the copy is his,
            # its HTML is not.
            self.assert_sandboxed_in_browser(number, users_before)
            self.click_and_wait(self.element(By.LINK_TEXT, "Store Report"),
                                lambda: driver.find_elements(By.NAME, "ReportData"), what="the store form")
            name = self.element(By.NAME, "SaveReportName")
            name.clear()
            name.send_keys("Admin's stored copy")
            self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit][value='Store Report']"),
                                lambda: "Report Management" in driver.title, what="the stored copy")
            copy = self.report_number("Admin's stored copy")
            self.assertEqual(self.sql("select Username from WEBREPORTS where ID = " + copy), "admin")
            self.assert_sandboxed_in_browser(copy, users_before)
            # Her report's exported document, and her HTML as a file,
            # imported by him: the imports are his, their HTML is not.
            exported = self.sql_text("select ReportXML from WEBREPORTS where ID = " + number)
            self.assertIn("<Type>CustomReport</Type>", exported)
            imported, page = self.import_report(self.admin, "Mallory's report to keep", exported, form="xml")
            self.assertTrue(imported, page[-2000:])
            imported_html, page = self.import_report(self.admin, "Imported HTML", HOSTILE_REPORT)
            self.assertTrue(imported_html, page[-2000:])
            for report in (copy, imported, imported_html):
                self.assert_framed(self.admin.get("page=CustomReport&ReportID=" + report)[2])
            for report in (imported, imported_html):
                self.assert_sandboxed_in_browser(report, users_before)
            # He renames the copy in the report's editor ("Configure
            # Report"), its HTML posted back as the browser sends it: still
            # not his HTML.
            self.open_url(self.deployment.url + "webreports?page=CustomReport&ReportID=" + copy)
            self.click_and_wait(self.element(By.LINK_TEXT, "Configure Report"),
                                lambda: driver.find_elements(By.NAME, "ReportData"), what="the editor")
            name = self.element(By.NAME, "SaveReportName")
            name.clear()
            name.send_keys("Admin's renamed copy")
            self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit][value='Submit']"),
                                lambda: "Report Management" in driver.title, what="the renamed copy")
            self.assertEqual(self.sql("select ReportName from WEBREPORTS where ID = " + copy), "Admin's renamed copy")
            self.assert_sandboxed_in_browser(copy, users_before)
        finally:
            driver.quit()
            self.driver = None
        # Her own import is not hers either.
        own_import, _ = self.import_report(self.mallory, "Mallory's import", HOSTILE_REPORT)
        self.assert_framed(self.mallory.get("page=CustomReport&ReportID=" + own_import)[2])
        # Once he changes the copy's HTML in the editor, it is his: in his
        # page, and in the sandbox for mallory.
        self.admin.post_change({"page": "EditStoredReport", "ReportID": copy, "EditReportSubmit": "1",
                                "SaveReportPublic": "1", "ReportData": "<p id=\"wrMarker\">the administrator's</p>"})
        self.assert_framed(self.admin.get("page=CustomReport&ReportID=" + copy)[2], False)
        self.assert_framed(self.mallory.get("page=CustomReport&ReportID=" + copy)[2])

    def test_foreign_content_sends_nothing_to_another_host_by_any_channel(self):
        """Mallory's report that tries every channel, opened by the
        administrator in headless chromium in each form in which it reaches
        him: her custom report, his stored copy of it, his import of its
        document, a site's Patchel description holding it, the archive of
        her activity and his own activity's archive of her report. Neither
        the listener (TCP and UDP) nor the browser's own network log (its
        name look-ups and connections) sees anything of another host."""
        from selenium.webdriver.common.by import By
        self.listener.take()
        number = self.create_report(self.mallory, "Mallory's probe", for_host(LEAKING_REPORT, self.listener))
        exported = self.sql_text("select ReportXML from WEBREPORTS where ID = " + number)
        imported, page = self.import_report(self.admin, "Mallory's probe", exported, form="xml")
        self.assertTrue(imported, page[-2000:])
        self.mallory.post_change(activity_form("MalloryProbe", ScheduleType="Stored Report", ScheduleParam=number))
        self.admin.post_change(activity_form("AdminOfMalloryProbe", ScheduleType="Stored Report",
                                             ScheduleParam=number))
        description = "webreports?" + urllib.parse.urlencode(
            {"page": "PatchelDescription", "PatchelID": urllib.parse.quote(self.site, safe="") + "/2"})
        # The server loads the site's Patchels in the background.
        self.wait_for(lambda: "wrMarker" in self.admin.request(description)[2], 120, "the site's probe Patchel")
        self.wait_for(lambda: self.archived_runs("MalloryProbe") and self.archived_runs("AdminOfMalloryProbe"), 120,
                      "the archived runs")
        if not browser_available():
            self.skipTest("no headless browser to open the probe")

        def archive(folder):
            return "webreports?" + urllib.parse.urlencode(
                {"page": "ArchiveFile", "ArchiveSubDir": folder + "\\" + self.archived_runs(folder)[0],
                 "ArchiveFile": "archive.html"})
        netlog = os.path.join(self.deployment.root, "probe-netlog.json")
        # Every name under leak.test is the outside host, so that no look-up
        # leaves the machine.
        driver = self.driver = make_driver(("--host-resolver-rules=MAP *.leak.test 127.0.0.2",
                                            "--log-net-log=" + netlog))
        heard = []
        try:
            self.log_in_browser(driver, "admin")
            report = "webreports?page=CustomReport&ReportID="
            heard.append(self.probe_in_browser("her custom report", report + number))
            # His copy, stored from the report's own page as its "Store
            # Report" action and form post it.
            self.open_url(self.deployment.url + report + number)
            self.click_and_wait(self.element(By.LINK_TEXT, "Store Report"),
                                lambda: driver.find_elements(By.NAME, "ReportData"), what="the store form")
            name = self.element(By.NAME, "SaveReportName")
            name.clear()
            name.send_keys("Admin's copy of the probe")
            self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit][value='Store Report']"),
                                lambda: "Report Management" in driver.title, what="the stored copy")
            copy = self.report_number("Admin's copy of the probe")
            self.listener.take()
            heard.append(self.probe_in_browser("his stored copy", report + copy))
            heard.append(self.probe_in_browser("his import", report + imported))
            heard.append(self.probe_in_browser("the site's Patchel description", description))
            heard.append(self.probe_in_browser("her activity's archive", archive("MalloryProbe")))
            heard.append(self.probe_in_browser("his activity's archive of her report", archive("AdminOfMalloryProbe")))
        finally:
            driver.quit()
            self.driver = None
        late = self.listener.take()
        looked_up = self.network_log_of_other_hosts(netlog)
        for form, said, windows, events in heard:
            print("the probe as %s: %d events at the listener, %d windows opened; its marker: %s%s" %
                  (form, len(events), windows, said, "".join("\n    " + event for event in events[:12])),
                  file=sys.stderr)
        print("after the browser closed: %d more events%s\nthe browser's network log: %d events naming the other "
              "host%s" % (len(late), "".join("\n    " + event for event in late[:12]), len(looked_up),
                          "".join("\n    " + event for event in looked_up[:12])), file=sys.stderr)
        self.assertEqual([(form, events, windows) for form, _, windows, events in heard if events or windows],
                         [])
        self.assertEqual(late, [])
        self.assertEqual(looked_up, [])
        for shown in (number, copy, imported):
            self.assert_framed(self.admin.get("page=CustomReport&ReportID=" + shown)[2])
        self.assert_framed(self.admin.request(description)[2])
        self.assert_framed(self.admin.request(archive("MalloryProbe"))[2])

    def probe_in_browser(self, form, address):
        """Opens the probe in the administrator's browser and waits until it
        is over: its script has said what it did, or the frame holding it is
        loaded and holds none of its scripts. Then leaves it (which ends its
        peer connections) and gives the form, the marker's text, the windows
        it opened and what the listener heard meanwhile."""
        driver = self.driver
        main = driver.current_window_handle
        self.open_url(self.deployment.url + address)
        said = self.wait_for(lambda: self.probe_over(driver), 60, "the probe as " + form)
        driver.switch_to.default_content()
        windows = 0
        for handle in driver.window_handles:
            if handle != main:
                driver.switch_to.window(handle)
                driver.close()
                windows += 1
        driver.switch_to.window(main)
        driver.get("about:blank")
        return form, said, windows, self.listener.take()

    @staticmethod
    def probe_over(driver):
        """The marker's text once the probe in the open page is over, looked
        for through the page's frames; None before."""
        from selenium.webdriver.common.by import By
        driver.switch_to.default_content()
        try:
            while True:
                markers = driver.find_elements(By.ID, "wrMarker")
                if markers:
                    text = markers[0].text
                    state, scripted = driver.execute_script(
                        "return [document.readyState, Array.from(document.scripts).some(function (s) "
                        "{ return s.text.indexOf('attempt(') >= 0; })];")
                    if "ran:" in text or (state == "complete" and not scripted):
                        return text
                    return None
                frames = driver.find_elements(By.ID, "wr_customReportFrame")
                if not frames:
                    return None
                driver.switch_to.frame(frames[0])
        finally:
            driver.switch_to.default_content()

    @staticmethod
    def network_log_of_other_hosts(path):
        """The events of the browser's network log that name the outside
        host or a name under leak.test (look-ups, connections, requests)."""
        with open(path) as log:
            events = json.load(log).get("events", [])
        found = []
        for event in events:
            params = json.dumps(event.get("params", {}))
            if "127.0.0.2" in params or "leak.test" in params:
                found.append("type %s: %s" % (event.get("type"), params[:160]))
        return found

    def test_a_sites_patchel_description_runs_in_a_sandbox(self):
        from selenium.webdriver.common.by import By
        self.listener.take()
        address = self.deployment.url + "webreports?" + urllib.parse.urlencode(
            {"page": "PatchelDescription", "PatchelID": urllib.parse.quote(self.site, safe="") + "/1"})
        # The server loads the site's Patchels in the background.
        shown = []

        def described():
            shown.append(self.admin.request(address[len(self.deployment.url):])[2])
            return "wrServerLink" in shown[-1]
        if not wait_until(described, 120):
            self.fail("no description of the site's Patchel: " + shown[-1][-3000:])
        if not browser_available():
            self.skipTest("no headless browser to run the description's script")
        users_before = self.users()
        driver = self.driver = make_driver()
        try:
            self.log_in_browser(driver, "admin")
            self.open_url(address)
            self.assert_script_stays_in_frame(users_before)
            # Its links keep working through the frame's own navigation, to
            # this server; one to another host goes nowhere.
            frame = self.element(By.ID, "wr_customReportFrame")
            driver.switch_to.frame(frame)
            try:
                driver.find_element(By.ID, "wrElsewhereLink").click()
            finally:
                driver.switch_to.default_content()
            self.open_url(address)
            self.wait_for(lambda: self.framed_loaded_marker(driver), 60, "the description again")
            driver.switch_to.frame(self.element(By.ID, "wr_customReportFrame"))
            try:
                driver.find_element(By.ID, "wrServerLink").click()
                self.wait_for(lambda: "function" in driver.find_element(By.TAG_NAME, "body").text, 60,
                              "the server's file in the frame")
            finally:
                driver.switch_to.default_content()
        finally:
            driver.quit()
            self.driver = None
        heard = self.listener.take()
        print("the description's requests to another host: %s" % heard, file=sys.stderr)
        self.assertEqual(heard, [])
        # The page holds the site's description only in a sandboxed frame.
        self.assert_framed(self.admin.request(address[len(self.deployment.url):])[2])

    # ---- links in frames ----

    def site_files_folder(self):
        """The folder in which the server keeps the generated site's
        verified files (its session's data folder, "Sites", the site's
        name)."""
        folders = [folder for folder in glob.glob(os.path.join(self.deployment.root, "data", "*", "Sites", "*"))
                   if os.path.isdir(folder) and "__" not in os.path.basename(folder) and
                   os.path.basename(folder) != "ActionSite"]
        self.assertEqual(len(folders), 1, folders)
        return folders[0]

    def write_site_files(self):
        """The site's files in the folder of its verified files: those its
        third Patchel's description names (a picture, a page, a style sheet
        with a font) and its first Patchel's picture, a site's list and a
        Patchel's own file that no description names, and the style sheet of
        the site's report. The font, None when the machine has none small
        enough."""
        folder = self.site_files_folder()
        font = small_font()
        for name, content in (("pic.gif", SITE_PICTURE), ("more.html", SITE_PAGE), ("site.css", SITE_STYLES),
                              ("hidden.gif", SITE_PICTURE[:-1] + b"\x00;"),
                              ("__currentFileList", b"the site's list of files"),
                              ("Patchel 2.pxf", b"the second Patchel's own file"), ("font.ttf", font or b"")):
            with open(os.path.join(folder, name), "wb") as file:
                file.write(content)
        return font

    def click_in_frame(self, link_id):
        from selenium.webdriver.common.by import By
        self.driver.switch_to.frame(self.element(By.ID, "wr_customReportFrame"))
        try:
            self.element(By.ID, link_id).click()
        finally:
            self.driver.switch_to.default_content()

    def in_frame(self, script):
        """The value of the script in the open page's frame."""
        from selenium.webdriver.common.by import By
        self.driver.switch_to.frame(self.element(By.ID, "wr_customReportFrame"))
        try:
            return self.driver.execute_script(script)
        finally:
            self.driver.switch_to.default_content()

    def test_links_in_frames_open_their_pages_in_the_window(self):
        """A link to a page of this server, clicked in each kind of frame (a
        site's Patchel description, another user's custom report, the
        viewer's own archived report), opens the page in the window, where
        the pages refuse every frame; the description's relative picture is
        the site's file and its relative link opens the site's page; a place
        of the content stays in the frame; a link elsewhere shows its
        address and leads nowhere. Another user's report says that its
        scripts run only for its author, and its frame takes its height
        though a picture's name shadows the document's root."""
        from selenium.webdriver.common.by import By
        self.listener.take()
        description = "webreports?" + urllib.parse.urlencode(
            {"page": "PatchelDescription", "PatchelID": urllib.parse.quote(self.site, safe="") + "/3"})
        # The server loads the site's Patchels (and files) in the background.
        self.wait_for(lambda: "wrRelativeLink" in self.admin.request(description)[2], 120,
                      "the site's Patchel of links")
        font = self.write_site_files()
        report = self.create_report(self.mallory, "Mallory's links", for_host(LINKS_REPORT, self.listener))
        tall = self.create_report(self.mallory, "Mallory's tall report", TALL_REPORT)
        own = self.create_report(self.admin, "Admin's own links", for_host(LINKS_REPORT, self.listener))
        self.admin.post_change(activity_form("AdminLinks", ScheduleType="Stored Report", ScheduleParam=own))
        self.wait_for(lambda: self.archived_runs("AdminLinks"), 120, "the archived run")
        archive = "webreports?" + urllib.parse.urlencode(
            {"page": "ArchiveFile", "ArchiveSubDir": "AdminLinks\\" + self.archived_runs("AdminLinks")[0],
             "ArchiveFile": "archive.html"})
        custom = "webreports?page=CustomReport&ReportID=" + report
        if not browser_available():
            self.skipTest("no headless browser to click the links")
        driver = self.driver = make_driver()
        try:
            self.log_in_browser(driver, "admin")
            for address, what in ((description, "the site's description"), (custom, "her custom report"),
                                  (archive, "his own archived report")):
                self.open_url(self.deployment.url + address)
                self.wait_for(lambda: self.framed_loaded_marker(driver), 60, what)
                self.click_in_frame("wrPageLink")
                self.wait_for(lambda: driver.current_url == self.deployment.url + "webreports?page=CreateNewReport"
                              and "createForm" in driver.page_source, 60, "the page of the link in " + what)
            # The description: the site's picture, its style sheet and the
            # font that names (which the page's policy lets the frame have,
            # nothing refused), a place of it (the page scrolls there), a
            # link elsewhere, then the site's page in the window.
            self.script_errors()
            self.open_url(self.deployment.url + description)
            self.wait_for(lambda: self.framed_loaded_marker(driver), 60, "the description")
            self.wait_for(lambda: self.in_frame("var p = document.getElementById('wrRelativePicture');"
                                                "return p.complete && p.naturalWidth === 1;"), 60,
                          "the description's picture of the site's files")
            self.assert_site_styles(font)
            self.assertEqual(self.script_errors(), [])
            self.assertEqual(driver.execute_script("return window.scrollY"), 0)
            self.click_in_frame("wrPlaceLink")
            self.wait_for(lambda: self.in_frame("return location.href") == "about:srcdoc#wrPlace", 60,
                          "the place in the description")
            place = self.in_frame("return document.getElementById('wrPlace').getBoundingClientRect().top")
            self.wait_for(lambda: driver.execute_script(
                "var at = document.getElementById('wr_customReportFrame').getBoundingClientRect().top + arguments[0];"
                "return window.scrollY > 0 && at >= 0 && at < window.innerHeight;", place), 60,
                "the page scrolled to the place")
            elsewhere = self.in_frame("return document.getElementById('wrElsewhereLink').textContent")
            self.assertIn("(%s/elsewhere)" % self.listener.url("127.0.0.2"), elsewhere)
            self.click_in_frame("wrElsewhereLink")
            self.assertEqual(driver.current_url, self.deployment.url + description)
            self.assertEqual(self.in_frame("return location.href"), "about:srcdoc#wrPlace")
            self.click_in_frame("wrRelativeLink")
            self.wait_for(lambda: "/PatchelFiles/" in driver.current_url and
                          self.framed_marker_text(driver) == "the site's own page", 60, "the site's page")
            self.assertTrue(driver.current_url.endswith("/3/more.html"), driver.current_url)
            self.wait_for(lambda: self.in_frame("var p = document.getElementById('wrRelativePicture');"
                                                "return p.complete && p.naturalWidth === 1;"), 60,
                          "the site page's picture")
            # Her report: its scripts said to be its author's, the address
            # of its link elsewhere.
            self.open_url(self.deployment.url + custom)
            self.wait_for(lambda: self.framed_loaded_marker(driver), 60, "her report")
            shown = self.in_frame("return document.body.innerText")
            self.assertIn("This report's scripts run only for its author", shown)
            self.assertIn("the article (http://elsewhere.example/article?id=7)", shown)
            self.assertEqual(self.framed_marker_text(driver), "links")
            self.click_in_frame("wrPlaceLink")
            self.wait_for(lambda: self.in_frame("return location.href") == "about:srcdoc#wrPlace", 60,
                          "the place in her report")
            self.assertEqual(driver.current_url, self.deployment.url + custom)
            # Her tall report takes its height, whatever its picture is named.
            self.open_url(self.deployment.url + "webreports?page=CustomReport&ReportID=" + tall)
            self.wait_for(lambda: driver.execute_script(
                "return document.getElementById('wr_customReportFrame').getBoundingClientRect().height") > 900, 60,
                "the frame's height")
        finally:
            driver.quit()
            self.driver = None
        self.assertEqual(self.listener.take(), [])
        # The site's files only for a login that sees the Patchel.
        files = "PatchelFiles/%s/3/pic.gif" % urllib.parse.quote(self.site, safe="")
        status, headers, body = raw_request(self.deployment.port, "GET", "/" + files,
                                            headers={"Cookie": self.reader.cookie_header()})
        self.assertEqual((status, headers.get("content-type"), body.encode("latin-1")), (200, "image/gif", SITE_PICTURE))
        self.assertIn("; sandbox", headers.get("content-security-policy"))
        status, _, body = raw_request(self.deployment.port, "GET", "/" + files)
        self.assertNotIn("GIF89a", body)
        # A file that is not there, a Patchel that is not, a name that
        # would leave the site's folder (which the HTTP stack refuses
        # already).
        for missing, refusal in (("/PatchelFiles/%s/3/absent.gif", 404), ("/PatchelFiles/%s/99/pic.gif", 404),
                                 ("/PatchelFiles/%s/3/%%2e%%2e/%%2e%%2e/x", 400), ("/PatchelFiles/%s/3/..%%2Fx", 400)):
            status, _, body = raw_request(self.deployment.port, "GET", missing % urllib.parse.quote(self.site, safe=""),
                                          headers={"Cookie": self.reader.cookie_header()})
            self.assertEqual(status, refusal, missing)

    def assert_site_styles(self, font):
        """The open page's frame holds the site's style sheet: its rule and,
        when the machine had a font for it, its font, loaded."""
        self.wait_for(lambda: self.in_frame("return getComputedStyle(document.getElementById('wrStyled')).color")
                      == "rgb(1, 2, 3)", 60, "the site's style sheet in the frame")
        if font:
            self.wait_for(lambda: self.in_frame("return document.fonts.check('12px wrSiteFont') && "
                                                "Array.from(document.fonts).some(function (face) {"
                                                "return face.family === 'wrSiteFont' && face.status === 'loaded'; })"),
                          60, "the site's font in the frame")

    def site_file_status(self, client, path):
        """The status of a site file's address for the client's login, and
        the body when it is answered."""
        status, _, body = raw_request(self.deployment.port, "GET", path, headers={"Cookie": client.cookie_header()})
        return status, body.encode("latin-1") if status == 200 else None

    def test_site_files_go_to_the_logins_that_see_their_content(self):
        """A site's file goes to a login that may see the Patchel whose
        description names it (or the site's report that names it, with what
        the site's pages and style sheets among them name), in every form of
        its address; the site's list, a Patchel's own file and another
        Patchel's files only to a login that sees every Patchel of the site:
        the administrator, a console operator's user, a normal (read-only)
        user; never to a user whose saved filter shows the third Patchel
        alone, nor to nobody's login."""
        def description(number):
            return "webreports?" + urllib.parse.urlencode(
                {"page": "PatchelDescription", "PatchelID": urllib.parse.quote(self.site, safe="") + "/%d" % number})
        self.wait_for(lambda: "wrRelativeLink" in self.admin.request(description(3))[2], 120,
                      "the site's Patchel of links")
        self.write_site_files()
        folder = self.site_files_folder()
        users = {"admin": self.admin, "conan": self.conan, "reader": self.reader, "rita": self.rita}
        # What each login sees of the site's Patchels, as their descriptions
        # say: rita the third alone, every other login all three.
        hidden = "Could not find the Patchel requested"
        for name, client in users.items():
            seen = [number for number in range(1, PATCHELS + 1) if hidden not in client.request(description(number))[2]]
            self.assertEqual(seen, [3] if name == "rita" else [1, 2, 3], name)
        site = urllib.parse.quote(self.site, safe="")
        # Each letter of the site's name escaped, and a file name escaped.
        escaped_site = "".join("%%%02X" % ord(c) for c in self.site)
        everyone = {"admin", "conan", "reader", "rita"}
        whole_site = {"admin", "conan", "reader"}
        cases = (
            # The third Patchel's own files: the picture its description
            # names, the font its style sheet names, the picture its page
            # names; in the encoded forms of the address.
            ("/PatchelFiles/%s/3/pic.gif" % site, "pic.gif", everyone),
            ("/PatchelFiles/%s/3/%%70ic%%2Egif" % escaped_site, "pic.gif", everyone),
            ("/patchelfiles/%s/3/font.ttf" % site, "font.ttf", everyone),
            ("/PatchelFiles/%s/3/site.css" % site, "site.css", everyone),
            ("/PatchelFiles/%s/3/more.html?x=1#top" % site, None, everyone),
            # The first Patchel's picture, through its own folder and the
            # third's.
            ("/PatchelFiles/%s/1/hidden.gif" % site, "hidden.gif", whole_site),
            ("/PatchelFiles/%s/3/hidden.gif" % site, "hidden.gif", whole_site),
            ("/PatchelFiles/%s/3/hidden%%2egif" % escaped_site, "hidden.gif", whole_site),
            # The site's list and a Patchel's own file: no content names them.
            ("/PatchelFiles/%s/3/__currentFileList" % site, "__currentFileList", whole_site),
            ("/PatchelFiles/%s/3/__current%%46ile%%4Cist" % site, "__currentFileList", whole_site),
            # Dot segments, which the HTTP stack refuses before any page.
            ("/PatchelFiles/%s/3/./__currentFileList" % site, "__currentFileList", None),
            ("/PatchelFiles/%s/3/more/../__currentFileList" % site, "__currentFileList", None),
            ("/PatchelFiles/%s/3/%%2E/pic.gif" % site, "pic.gif", None),
            ("/PatchelFiles/%s/2/Patchel%%202.pxf" % site, "Patchel 2.pxf", whole_site),
            ("/PatchelFiles/%s/3/Patchel%%202.pxf" % site, "Patchel 2.pxf", whole_site),
            # The site's report, which every login here may open: its style
            # sheet, its font and its page; the list as above.
            ("/PatchelFiles/%s/reports/%d/site.css" % (site, SITE_REPORT_NUMBER), "site.css", everyone),
            ("/PatchelFiles/%s/reports/%d/font.ttf" % (site, SITE_REPORT_NUMBER), "font.ttf", everyone),
            ("/PatchelFiles/%s/reports/%d/__currentFileList" % (site, SITE_REPORT_NUMBER), "__currentFileList",
             whole_site),
            ("/PatchelFiles/%s/reports/99/pic.gif" % site, "pic.gif", set()),
        )
        for path, name, allowed in cases:
            for user, client in users.items():
                status, body = self.site_file_status(client, path)
                self.assertEqual(status, 400 if allowed is None else 200 if user in allowed else 404,
                                 "%s for %s" % (path, user))
                if status == 200 and name is not None:
                    with open(os.path.join(folder, name), "rb") as file:
                        self.assertEqual(body, file.read(), "%s for %s" % (path, user))
                if status == 200 and name is None:
                    self.assertIn(b"wr_customReportFrame", body, "%s for %s" % (path, user))
        # Without a login: the login page, never a file.
        for path, name, _ in cases:
            status, _, body = raw_request(self.deployment.port, "GET", path)
            self.assertNotIn("the site's list", body, path)
            self.assertNotIn("GIF89a", body, path)

    def test_a_sites_report_shows_the_sites_files(self):
        """The site's own custom report, in chromium, for the administrator
        and for a user whose filter shows one Patchel of the site: its
        relative picture, its style sheet with its font, and its relative
        link, which opens the site's page (its picture too) in the window;
        no request of it refused."""
        self.wait_for(lambda: "The site's links" in self.admin.get(
            "page=CustomReport&ReportID=" + urllib.parse.quote(self.site, safe="") + "/%d" % SITE_REPORT_NUMBER)[2],
            120, "the site's report")
        font = self.write_site_files()
        report = self.deployment.url + "webreports?" + urllib.parse.urlencode(
            {"page": "CustomReport", "ReportID": urllib.parse.quote(self.site, safe="") + "/%d" % SITE_REPORT_NUMBER})
        if not browser_available():
            self.skipTest("no headless browser to show the site's report")
        for name in ("admin", "rita"):
            driver = self.driver = make_driver()
            try:
                self.log_in_browser(driver, name)
                self.script_errors()
                self.open_url(report)
                self.wait_for(lambda: self.framed_loaded_marker(driver) == "the site's report", 60,
                              "the site's report for " + name)
                self.wait_for(lambda: self.in_frame("var p = document.getElementById('wrRelativePicture');"
                                                    "return p.complete && p.naturalWidth === 1;"), 60,
                              "the site report's picture for " + name)
                self.assert_site_styles(font)
                self.assertEqual(self.script_errors(), [], name)
                self.click_in_frame("wrRelativeLink")
                self.wait_for(lambda: driver.current_url.endswith("/reports/%d/more.html" % SITE_REPORT_NUMBER) and
                              self.framed_marker_text(driver) == "the site's own page", 60,
                              "the site's page for " + name)
                self.wait_for(lambda: self.in_frame("var p = document.getElementById('wrRelativePicture');"
                                                    "return p.complete && p.naturalWidth === 1;"), 60,
                              "the site page's picture for " + name)
                self.assertEqual(self.script_errors(), [], name)
            finally:
                driver.quit()
                self.driver = None

    # ---- memory ----

    def test_views_at_once_of_the_largest_import_stay_within_the_memory_bound(self):
        """16, then 64 views at once, by a read-only user, of an import of
        the largest size the server takes (each the first views of its
        content): every view is answered with its frame, and the server's
        peak memory grows by less than the sanitizer's bound (its kept
        markup and its runs at once) and the views' own copies."""
        imports = []
        for round_ in (16, 64):
            content = largest_import("views of %d" % round_)
            number, page = self.import_report(self.admin, "The largest import, %d views" % round_, content)
            self.assertTrue(number, page[-2000:])
            imports.append((round_, number, len(content)))
        cookie = self.reader.cookie_header()
        for count, number, size in imports:
            self.deployment.reset_memory_peak()
            before = self.deployment.memory("VmRSS")
            began = time.monotonic()
            answers = run_together([lambda: framed_view(self.deployment.port, "/webreports?page=CustomReport&ReportID=" +
                                                        number, cookie) for _ in range(count)])
            seconds = time.monotonic() - began
            peak = self.deployment.memory("VmHWM") - before
            after = self.deployment.memory("VmRSS")
            print("%d views at once of a %d-byte import: %d framed, %.1f s; memory %d KiB before, peak growth %d KiB, "
                  "%d KiB after" % (count, size, sum(answers), seconds, before, peak, after), file=sys.stderr)
            self.assertEqual(sum(answers), count)
            # Before, every view read the content into a tree of its own:
            # 16 views of a 3 MB import took the server from 569 MB to
            # 3.62 GB.
            self.assertLess(peak, (MEMORY_BOUND_MIB + count * MEMORY_PER_VIEW_MIB) * 1024)
        self.assertTrue(self.deployment.alive())

    def test_an_archived_report_stays_in_a_frame_of_the_page(self):
        self.listener.take()
        number = self.create_report(self.mallory, "Mallory's archived report",
                                    for_host(ARCHIVED_REPORT, self.listener))
        self.mallory.post_change(activity_form("MalloryArchived", ScheduleType="Stored Report",
                                               ScheduleParam=number))
        # The administrator's activity archives her report too: rendered for
        # him, her HTML goes into his archive in its sandboxed frame.
        self.admin.post_change(activity_form("AdminOfMallory", ScheduleType="Stored Report", ScheduleParam=number))
        self.wait_for(lambda: self.archived_runs("MalloryArchived") and self.archived_runs("AdminOfMallory"), 120,
                      "the archived runs")
        for folder, framed in (("MalloryArchived", False), ("AdminOfMallory", True)):
            with open(os.path.join(self.archive, folder, self.archived_runs(folder)[0], "archive.html"),
                      encoding="latin-1") as archived:
                content = archived.read()
            self.assertEqual('<iframe id="wr_customReportFrame"' in content, framed, folder)
            self.assertEqual("<script>top.location" in content, not framed, folder)
        run = self.archived_runs("MalloryArchived")[0]
        address = self.deployment.url + "webreports?" + urllib.parse.urlencode(
            {"page": "ArchiveFile", "ArchiveSubDir": "MalloryArchived\\" + run, "ArchiveFile": "archive.html"})
        if not browser_available():
            self.skipTest("no headless browser to open the archive")
        driver = self.driver = make_driver()
        try:
            for viewer in ("mallory", "admin"):
                driver.delete_all_cookies()
                self.log_in_browser(driver, viewer)
                self.open_url(address)
                self.wait_for(lambda: "archived" in self.framed_marker_text(driver) or
                              not driver.current_url.startswith(self.deployment.url), 60, "the archived report")
                print("the archive opened by %s: the browser at %s" % (viewer, driver.current_url), file=sys.stderr)
                self.assertEqual(driver.current_url, address)
        finally:
            driver.quit()
            self.driver = None
        heard = self.listener.take()
        print("the archive's requests to another host: %s" % heard, file=sys.stderr)
        self.assertEqual(heard, [])
        self.assert_framed(self.mallory.request(address[len(self.deployment.url):])[2], own_page=True)
        self.assert_framed(self.admin.request(address[len(self.deployment.url):])[2])

    def test_the_custom_report_editor_edits_for_its_author_only(self):
        """"Configure Report" of a custom report (page=CustomReport with
        EditReport) hands the request to the saved-report editor: its author
        gets the editor and stores her change through it; another user and
        a read-only user are refused, by the form and by a post of the
        change through the same address, and the report stays as it was."""
        number = self.create_report(self.mallory, "Mallory's report to edit", "<p>as first typed</p>")
        handoff = {"page": "CustomReport", "EditReport": "1", "ReportID": number}
        _, _, page = self.mallory.get(urllib.parse.urlencode(handoff))
        self.assertIn("Edit Report", page)
        self.assertIn("&lt;p&gt;as first typed&lt;/p&gt;", page)
        # The editor's form posts to the editor's own page, for this report.
        submit = page.index('name="EditReportSubmit"')
        form = page[page.rindex("<form", 0, submit):page.index("</form>", submit)]
        fields = dict((html.unescape(name), html.unescape(value)) for name, value in
                      re.findall(r'<input type="?hidden"? name="([^"]*)" value="([^"]*)"', form))
        self.assertEqual(fields.get("page"), "EditStoredReport", form)
        self.assertEqual(fields.get("ReportID"), number, form)
        self.assertNotIn("EditReport", fields)

        # Another user and a read-only user: refused, and a change posted
        # through the hand-off with each one's own form token stores nothing.
        self.admin.post_change({"page": "AdministerUsers", "newUserFormSubmit": "1", "NewUserUsername": "oscar",
                                "NewUserPassword": PASSWORD, "NewUserPassword2": PASSWORD, "UserClass": "normal"})
        oscar = UserClient(self.deployment.url, "oscar")
        change = dict(handoff, EditReportSubmit="1", SaveReportName="Taken over", SaveReportPublic="1",
                      ReportData="<p>changed by another</p>")
        for client, refusal in ((oscar, "Non-administrative users can only rename reports which belong to them."),
                                (self.reader, "As a Read-Only user, you do not have sufficient permissions to "
                                              "access this page.")):
            _, _, page = client.get(urllib.parse.urlencode(handoff))
            self.assertIn(refusal, page, client.name)
            self.assertNotIn("as first typed", page, client.name)
            _, _, page = client.post_change(change)
            self.assertIn(refusal, page, client.name)
            self.assertEqual(self.sql("select ReportName from WEBREPORTS where ID = " + number),
                             "Mallory's report to edit", client.name)
            self.assertNotIn("changed by another", self.sql_text("select ReportXML from WEBREPORTS where ID = " +
                                                                 number), client.name)

        # The author's change, posted as her editor's form sends it.
        self.mallory.post_change(dict(fields, SaveReportName="Renamed by its author", SaveReportPublic="1",
                                      ReportData="<p>as the author changed it</p>"))
        self.assertEqual(self.sql("select ReportName from WEBREPORTS where ID = " + number), "Renamed by its author")
        self.assertIn("as the author changed it", self.sql_text("select ReportXML from WEBREPORTS where ID = " +
                                                                number))
        # And through the hand-off itself, as "Configure Report" posts it.
        self.mallory.post_change(dict(change, SaveReportName="Renamed again", ReportData="<p>her second</p>"))
        self.assertEqual(self.sql("select ReportName from WEBREPORTS where ID = " + number), "Renamed again")

    def test_without_allow_user_custom_a_user_stores_no_custom_report(self):
        self.deployment.registry(REPORTS, "AllowUserCustom", "0")
        try:
            number, page = self.import_report(self.mallory, "Refused import", "<p>x</p>")
            self.assertEqual(number, "")
            self.assertIn("You do not have sufficient privileges to import custom reports.", page)
            # The Create Report page's blank report, typed in as HTML.
            _, _, page = self.mallory.post_change({"page": "CreateNewReport2", "ReportType": "av",
                                                   "SaveReportSubmit": "1", "SaveReportName": "Typed",
                                                   "ReportData": "<script>x()</script>", "SaveReportPublic": "0"})
            self.assertIn("You do not have sufficient privileges to save custom reports.", page)
            self.assertEqual(self.sql("select count(*) from WEBREPORTS where ReportName = 'Typed'"), "0")
        finally:
            self.deployment.registry(REPORTS, "AllowUserCustom", "1")

    def log_in_browser(self, driver, name):
        from selenium.webdriver.common.by import By
        self.open_url(self.deployment.url + "webreports?page=CreateNewReport")
        self.element(By.NAME, "Username").send_keys(name)
        self.element(By.NAME, "Password").send_keys(PASSWORD)
        self.click_and_wait(self.element(By.CSS_SELECTOR, "input[type=submit]"),
                            lambda: "createForm" in driver.page_source, what="the login of " + name)

    @staticmethod
    def marker_text(driver):
        from selenium.webdriver.common.by import By
        found = driver.find_elements(By.ID, "wrMarker")
        return found[0].text if found else ""

    @staticmethod
    def framed_marker_text(driver):
        from selenium.webdriver.common.by import By
        frames = driver.find_elements(By.ID, "wr_customReportFrame")
        if not frames:
            return ""
        driver.switch_to.frame(frames[0])
        try:
            found = driver.find_elements(By.ID, "wrMarker")
            return found[0].text if found else ""
        finally:
            driver.switch_to.default_content()

    # ---- scheduled activities across users ----

    def test_an_archive_folder_stays_its_activitys_and_one_failure_stops_only_itself(self):
        _, _, page = self.admin.post_change(activity_form("AdminWeekly"))
        self.wait_for(lambda: self.archived_runs("AdminWeekly"), 120, "the administrator's run")
        _, _, page = self.mallory.post_change(activity_form("MalloryOwn"))
        number = self.sql("select a.ScheduledID from SCHEDULED_ACTIVITY a join SCHEDULED_ACTIVITY_OPTIONS o on "
                          "o.ScheduledID = a.ScheduledID where o.OptionName = 'ArchiveFolder' and "
                          "o.OptionValue = 'MalloryOwn'")
        self.assertTrue(number, page[-2000:])
        # Her activity edited to the administrator's folder: refused.
        # (The editor posts its form to the create page with the number.)
        _, _, page = self.mallory.post_change(dict(activity_form("AdminWeekly"), ActivityID=number))
        self.assertIn("Folder already exists.", page)
        self.assertEqual(self.sql("select OptionValue from SCHEDULED_ACTIVITY_OPTIONS where ScheduledID = %s and "
                                  "OptionName = 'ArchiveFolder'" % number), "MalloryOwn")
        # The folders she is shown, on their page and in her activity form,
        # are her own: his folder's name is on his pages only.
        for client, shown in ((self.mallory, False), (self.admin, True)):
            for query, name in (("page=ExistingArchiveFolders", "AdminWeekly"),
                                ("page=CreateScheduledActivity", "'adminweekly'")):
                self.assertEqual(name in client.get(query)[2], shown, "%s of %s" % (query, client.name))
        run = self.archived_runs("AdminWeekly")[0]
        _, _, page = self.mallory.get(urllib.parse.urlencode(
            {"page": "ArchiveFile", "ArchiveSubDir": "AdminWeekly\\" + run, "ArchiveFile": "archive.html"}))
        self.assertIn("You are not authorized to view this report.", page)
        self.assertNotIn("Report created", page)
        # An archived report, to anyone, is a sandboxed frame of the page
        # (his own, with its scripts).
        _, headers, page = self.admin.get(urllib.parse.urlencode(
            {"page": "ArchiveFile", "ArchiveSubDir": "AdminWeekly\\" + run, "ArchiveFile": "archive.html"}))
        self.assertIn("Report created", page)
        self.assert_framed(page, own_page=True)
        # A subject with a line break is refused when the activity is saved.
        _, _, page = self.mallory.post_change(activity_form("Mailing", ScheduleEmail="1",
                                                            EmailText="mallory@example.org",
                                                            EmailSubject="Hi\r\nBcc: eve@example.net"))
        self.assertIn("E-mail headers cannot hold line breaks.", page)
        self.assertEqual(self.sql("select count(*) from SCHEDULED_ACTIVITY_OPTIONS where OptionValue = 'Mailing'"),
                         "0")
        # A failing activity (its archive folder's name is a file's) does
        # not stop the next one, and keeps its reason.
        with open(os.path.join(self.archive, "Blocked"), "w") as blocker:
            blocker.write("a file where the folder would be")
        self.mallory.post_change(activity_form("Blocked"))
        self.admin.post_change(activity_form("AfterTheFailure"))
        self.wait_for(lambda: self.archived_runs("AfterTheFailure"), 120, "the run after a failing one")
        self.assertIn("No errors.", self.admin.get("page=ViewErrors")[2])
        blocked = self.sql("select ScheduledID from SCHEDULED_ACTIVITY_OPTIONS where OptionName = 'ArchiveFolder' "
                           "and OptionValue = 'Blocked'")
        self.wait_for(lambda: "The last run failed:" in
                      self.mallory.get("page=SingleScheduledActivity&ScheduledID=" + blocked)[2], 30,
                      "the failure on the activity's page")
        # The edit-several page names only the user's own activities.
        admin_number = self.sql("select ScheduledID from SCHEDULED_ACTIVITY_OPTIONS where OptionName = "
                                "'ArchiveFolder' and OptionValue = 'AdminWeekly'")
        _, _, page = self.mallory.get("page=EditScheduledActivity&ActivityID=%s-%s-" % (number, admin_number))
        self.assertIn("<li>%s - " % number, page)
        self.assertNotIn("<li>%s - " % admin_number, page)

    def archived_runs(self, folder):
        path = os.path.join(self.archive, folder)
        if not os.path.isdir(path):
            return []
        return sorted(run for run in os.listdir(path) if os.path.exists(os.path.join(path, run, "archive.html")))

    # ---- logins ----

    def test_guesses_from_new_addresses_never_keep_the_right_password_out(self):
        self.admin.post_change({"page": "AdministerUsers", "newUserFormSubmit": "1", "NewUserUsername": "victim",
                                "NewUserPassword": PASSWORD, "NewUserPassword2": PASSWORD, "UserClass": "normal"})
        stop = threading.Event()
        guesses = []

        def guess(first):
            address = first
            while not stop.is_set():
                status, _, _ = post_form(self.deployment.port, {"Username": "victim", "Password": "guess"},
                                         source="127.0.%d.%d" % (address // 250 + 10, address % 250 + 1))
                guesses.append(status)
                address += 2

        guessers = [threading.Thread(target=guess, args=(first,)) for first in (0, 1)]
        for thread in guessers:
            thread.start()
        answered = []
        refusals = []
        try:
            # The user's right password from an address of its own, once a
            # second, while the guesses pass the name's free failures.
            while len(answered) < 21 or (len(guesses) < 130 and len(answered) < 200):
                status, headers, page = post_form(self.deployment.port,
                                                  {"page": "LoggingIn", "fwdpage": "CreateNewReport",
                                                   "Username": "victim", "Password": PASSWORD}, source="127.0.200.1")
                answered.append("VNTReportsLoginSession=" in headers.get("set-cookie", ""))
                if not answered[-1]:
                    refusals.append((status, page[-300:]))
                time.sleep(0.5)
        finally:
            stop.set()
            for thread in guessers:
                thread.join(timeout=120)
        print("right-password logins answered with a session: %d of %d, during %d wrong guesses (%d answered 429)" %
              (sum(answered), len(answered), len(guesses), guesses.count(429)), file=sys.stderr)
        self.assertGreater(len(guesses), 100)
        self.assertEqual(sum(answered), len(answered), refusals[:3])

    def test_a_login_form_from_another_site_is_not_taken(self):
        fields = urllib.parse.urlencode({"page": "LoggingIn", "fwdpage": "CreateNewReport", "Username": "admin",
                                         "Password": PASSWORD}).encode()
        port = self.deployment.port
        for origin in ("http://evil.example", "null"):
            status, headers, page = raw_request(port, "POST", "/webreports", fields,
                                                {"Content-Type": "application/x-www-form-urlencoded",
                                                 "Origin": origin})
            self.assertNotIn("VNTReportsLoginSession=", headers.get("set-cookie", ""), origin)
            self.assertIn("Log in from the login page of this server.", page)
        status, headers, page = raw_request(port, "POST", "/webreports", fields,
                                            {"Content-Type": "application/x-www-form-urlencoded",
                                             "Referer": "http://attacker.example/page"})
        self.assertNotIn("VNTReportsLoginSession=", headers.get("set-cookie", ""))
        status, headers, page = raw_request(port, "POST", "/webreports", fields,
                                            {"Content-Type": "application/x-www-form-urlencoded",
                                             "Origin": "http://127.0.0.1:%d" % port})
        self.assertIn("VNTReportsLoginSession=", headers.get("set-cookie", ""))

    def test_a_request_a_page_answers_with_nothing_gets_400(self):
        status, headers, page = raw_request(self.deployment.port, "GET", "/webreports?page=Main&Partition=x",
                                            headers={"Cookie": self.admin.cookie_header()})
        self.assertEqual(status, 400, page[:300])
        self.assertIn("The request names nothing that this page shows.", page)

    # ---- mail ----

    def test_mail_comes_from_the_server_and_typed_text_is_text(self):
        self.take_messages()
        self.reader.post_change({"page": "TestEmail", "sendEmail": "1", "EmailText": "ops@example.org",
                                 "EmailFrom": "ceo@bank.example"})
        self.mallory.post_change({"page": "EmailReport", "emailSubmit": "1", "emailPage": "CreateNewReport2",
                                  "ReportType": "sc", "EmailText": "victim@example.net",
                                  "EmailFrom": "security@bank.example", "EmailSubject": "Urgent",
                                  "EmailDoc": "<a href=\"http://evil.example/\">Log in here</a>"})
        messages = self.take_messages()
        self.assertEqual(len(messages), 2)
        for mail, reply in zip(messages, ("ceo@bank.example", "security@bank.example")):
            self.assertEqual(mail["from"], "WebReportsSystem@example.org")
            self.assertEqual(mail["message"]["From"], "WebReportsSystem@example.org")
            self.assertEqual(mail["message"]["Reply-To"], reply)
        html = messages[1]["message"].get_body(("html",)).get_content()
        self.assertNotIn("<a href=\"http://evil.example/\">", html)
        self.assertIn("&lt;a href=&quot;http://evil.example/&quot;&gt;Log in here&lt;/a&gt;", html)
        self.assertIn("SIM-1000", html)

    # ---- the PDF road ----

    def test_a_report_by_mail_as_pdf_from_the_email_page_and_an_activity(self):
        stranger = Stranger()
        try:
            # The settings name another server's port, as when two servers
            # share an installation's settings: the maker still fetches the
            # page from this server.
            self.deployment.registry(PORT_SETTING, "value", str(stranger.port))
            self.take_messages()
            _, _, page = self.admin.post_change({"page": "EmailReport", "emailSubmit": "1",
                                                 "emailPage": "CreateNewReport2", "ReportType": "sc",
                                                 "EmailText": "carol@example.org", "EmailSubject": "As PDF",
                                                 "EmailPDF": "1"})
            [mail] = self.take_messages() or [None]
            self.assertIsNotNone(mail, page[-2000:])
            self.assertIn("SIM-1000", self.pdf_text(mail))
            # A scheduled activity that mails its PDF.
            self.admin.post_change(activity_form("MailedPDF", ArchiveFormat="PDF", ScheduleEmail="1",
                                                 EmailText="dave@example.org", EmailSubject="Scheduled PDF",
                                                 includeReportText="1"))
            self.wait_for(lambda: self.sink.messages, 180, "the scheduled PDF mail")
            [mail] = self.take_messages()
            self.assertEqual(mail["to"], ["dave@example.org"])
            self.assertIn("Report created:", self.pdf_text(mail))
            self.assertEqual(stranger.requests, [])
        finally:
            self.deployment.registry(PORT_SETTING, "value", str(self.deployment.port))
            stranger.stop()
        # The maker never had the page's address, with its token, on its
        # command line (which every local user may read).
        with open(self.maker_log) as log:
            calls = log.read().splitlines()
        self.assertGreaterEqual(len(calls), 2)
        for call in calls:
            self.assertTrue(call.startswith("argv: [-] ["), call)
            self.assertNotIn("PDFToken", call)
            self.assertIsNone(re.search(r"[0-9a-f]{64}", call), call)

    def pdf_text(self, mail):
        [pdf] = list(mail["message"].iter_attachments())
        self.assertEqual(pdf.get_content_type(), "application/pdf")
        with tempfile.NamedTemporaryFile(suffix=".pdf") as file:
            file.write(pdf.get_content())
            file.flush()
            return subprocess.run(["pdftotext", file.name, "-"], capture_output=True, text=True, check=True).stdout

    # ---- files and memory ----

    def test_the_status_log_with_the_set_up_code_is_private(self):
        mode = stat.S_IMODE(os.stat(self.deployment.status_log).st_mode)
        self.assertEqual(mode, 0o600, oct(mode))

    def test_a_read_only_users_large_forms_leave_the_memory_as_it_was(self):
        cookie = self.reader.cookie_header()
        form = b"page=CreateNewReport2&ReportType=sc&pad=" + b"p" * (30 * MIB)
        self.deployment.reset_memory_peak()
        before = self.deployment.memory("VmRSS")
        results = run_together([lambda: raw_request(self.deployment.port, "POST", "/webreports", form,
                                                    {"Content-Type": "application/x-www-form-urlencoded",
                                                     "Cookie": cookie}) for _ in range(8)])
        for status, _, page in results:
            self.assertIn(status, (None, 200), page[:300])
            if status == 200:
                self.assertIn("The request is too large.", page)
        # Within the bounds: forms of parameters as large as pages repeat
        # them, on a sorted table page that repeats them most.
        for _ in range(20):
            status, _, page = post_form(self.deployment.port, {"page": "CreateNewReport2", "ReportType": "sc",
                                                               "pad": "p" * 60000}, cookie=cookie)
            self.assertIn("SIM-1000", page)
        peak = self.deployment.memory("VmHWM") - before
        after = self.deployment.memory("VmRSS")
        print("memory: %d KiB before, peak growth %d KiB, %d KiB after (%d KiB kept)" %
              (before, peak, after, after - before), file=sys.stderr)
        # Unbounded, the eight forms took the server from 35 MB to a peak of
        # 2.7 GB and kept 1.4 GB (each was answered with a page of 629 MB).
        self.assertLess(peak, 100 * 1024)
        self.assertLess(after - before, 64 * 1024)
        self.assertTrue(self.deployment.alive())


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
