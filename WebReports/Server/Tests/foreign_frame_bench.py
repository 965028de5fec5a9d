#!/usr/bin/env python3
"""Measures what someone else's content costs the web-reports server when it
is shown in its sandboxed frame: the server's resident memory and processor
time while many views of the largest import the server takes are asked for at
once by a read-only user, and the processor time of one view of a 1 MB custom
report of another user beside its author's own view (which is not
sanitized). One server of its own (the build given) over a reporting
database of its own and a small enterprise database; every view must be
answered with its frame. With --distinct N, N different imports of that
size viewed at once, one view each; with --hosts N, N views of one import,
16 at once, each naming another host in its request (as one client may);
with --description, views of a site's Patchel description whose pictures
(8 of 1 MiB, the most a description takes inside it) come from the site's
files. Prints the figures; nothing here runs in CI.

Usage: foreign_frame_bench.py --build BUILD_DIR --source SOURCE_DIR [--views 16,64] [--size BYTES]
                              [--rounds N] [--distinct N] [--hosts N] [--description] [--server PROGRAM]
                              [--environment NAME=VALUE]..."""

import argparse
import glob
import http.client
import os
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment, form_token  # noqa: E402
from WebReportsServerTest import Client  # noqa: E402

PASSWORD = "correct-horse-7"
LARGEST_IMPORT = 4 * 1024 * 1024


def report_of(size, seed):
    """An HTML report of about size bytes as a user would write or export
    one: a heading, a script and a style, then a long table of rows with
    links of this server, links elsewhere, pictures and formatting; seed
    makes two reports of the same size differ."""
    head = ("<h1>Inventory %s</h1><style>td.k { color: #333; }</style>"
            "<script>function sortTable(){return %s;}</script><table border=1>\n" % (seed, seed))
    rows = []
    length = len(head)
    number = 0
    while True:
        row = ('<tr><td class="k"><a href="/webreports?page=SingleComputer&amp;ID=%d">SIM-%d</a></td>'
               '<td><b>%s</b> <i>value %d</i></td><td><img src="/images/ok.png" alt="ok"></td>'
               '<td><a href="http://elsewhere.example/item/%d">details</a></td></tr>\n' %
               (number, number, seed, number * 7, number))
        if length + len(row) + len("</table>") > size:
            break
        rows.append(row)
        length += len(row)
        number += 1
    return head + "".join(rows) + "</table>"


class UserClient(Client):
    def __init__(self, base, name):
        super().__init__(base)
        self.name = name
        self.login(name, PASSWORD)
        _, _, page = self.get("page=ChangePassword")
        self.token = form_token(page)

    def post_change(self, fields):
        return self.post(dict(fields, FormToken=self.token))

    def upload(self, fields, file_field, file_name, content, content_type):
        boundary = "----vntbench%d" % time.time_ns()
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


def processor_seconds(pid):
    """The process's user and system time so far, in seconds."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def views_at_once(deployment, client, query, count):
    """Asks for the page count times at once; the memory and time figures
    and how many answers held the frame."""
    deployment.reset_memory_peak()
    before = deployment.memory("VmRSS")
    cpu = processor_seconds(deployment.process.pid)
    answers = [None] * count
    start = threading.Barrier(count)

    def view(index):
        start.wait()
        began = time.monotonic()
        status, _, page = client.get(query)
        answers[index] = (status, 'id="wr_customReportFrame"' in page, time.monotonic() - began, len(page))

    began = time.monotonic()
    threads = [threading.Thread(target=view, args=(index,)) for index in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    wall = time.monotonic() - began
    used = processor_seconds(deployment.process.pid) - cpu
    peak = deployment.memory("VmHWM")
    after = deployment.memory("VmRSS")
    framed = sum(1 for status, holds, _, _ in answers if status == 200 and holds)
    slowest = max(seconds for _, _, seconds, _ in answers)
    return {"before": before, "peak": peak, "after": after, "framed": framed, "wall": wall, "cpu": used,
            "slowest": slowest, "bytes": answers[0][3]}


def views_at_once_with_hosts(deployment, client, query, count, at_once=16):
    """Asks for the page count times, at_once at a time, each request naming
    a host of its own; the memory figures and how many answers held the
    frame."""
    deployment.reset_memory_peak()
    before = deployment.memory("VmRSS")
    cookie = "; ".join("%s=%s" % (cookie.name, cookie.value) for cookie in client.cookies)
    framed = [0]
    lock = threading.Lock()

    def view(index):
        connection = http.client.HTTPConnection("127.0.0.1", deployment.port, timeout=600)
        try:
            connection.request("GET", "/webreports?" + query,
                               headers={"Cookie": cookie, "Host": "name-%d.example:%d" % (index, deployment.port)})
            response = connection.getresponse()
            page = response.read()
            if response.status == 200 and b'id="wr_customReportFrame"' in page:
                with lock:
                    framed[0] += 1
        finally:
            connection.close()

    began = time.monotonic()
    for first in range(0, count, at_once):
        threads = [threading.Thread(target=view, args=(index,)) for index in range(first, min(count, first + at_once))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    return {"before": before, "peak": deployment.memory("VmHWM"), "after": deployment.memory("VmRSS"),
            "framed": framed[0], "wall": time.monotonic() - began}


def distinct_views_at_once(deployment, client, numbers):
    """One view of each report, all at once; the figures of views_at_once."""
    deployment.reset_memory_peak()
    before = deployment.memory("VmRSS")
    answers = []
    start = threading.Barrier(len(numbers))
    lock = threading.Lock()

    def view(number):
        start.wait()
        status, _, page = client.get("page=CustomReport&ReportID=" + number)
        with lock:
            answers.append(status == 200 and 'id="wr_customReportFrame"' in page)

    began = time.monotonic()
    threads = [threading.Thread(target=view, args=(number,)) for number in numbers]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return {"before": before, "peak": deployment.memory("VmHWM"), "after": deployment.memory("VmRSS"),
            "framed": sum(answers), "wall": time.monotonic() - began}


def site_pictures(deployment):
    """Eight pictures of 1 MiB in the generated site's folder of the
    server's verified files, once the server has made it; their names."""
    deadline = time.monotonic() + 300
    folders = []
    while time.monotonic() < deadline and not folders:
        folders = [folder for folder in glob.glob(os.path.join(deployment.root, "data", "*", "Sites", "*"))
                   if os.path.isdir(folder) and "__" not in os.path.basename(folder) and
                   os.path.basename(folder) != "ActionSite"]
        time.sleep(0.2)
    if not folders:
        raise SystemExit("the server made no folder of the site's files")
    names = []
    for index in range(8):
        name = "picture-%d.gif" % index
        with open(os.path.join(folders[0], name), "wb") as picture:
            picture.write(b"GIF89a" + bytes([index]) * (1024 * 1024 - 16))
        names.append(name)
    return names


def description_views(deployment, admin, site):
    """20 views of the first Patchel's description, one at a time, after
    one view that makes it; processor and wall time a view, and the page."""
    query = "page=PatchelDescription&" + urllib.parse.urlencode({"PatchelID": urllib.parse.quote(site, safe="") + "/1"})
    deadline = time.monotonic() + 300
    page = ""
    while time.monotonic() < deadline and page.count("data:image/gif;base64,") < 8:
        _, _, page = admin.get(query)
    if page.count("data:image/gif;base64,") < 8:
        raise SystemExit("the description holds no pictures of the site: " + page[-500:])
    cpu = processor_seconds(deployment.process.pid)
    began = time.monotonic()
    for _ in range(20):
        admin.get(query)
    return (1000 * (processor_seconds(deployment.process.pid) - cpu) / 20, 1000 * (time.monotonic() - began) / 20,
            len(page))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--views", default="16,64")
    parser.add_argument("--size", type=int, default=LARGEST_IMPORT)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--distinct", type=int, default=0)
    parser.add_argument("--hosts", type=int, default=0)
    parser.add_argument("--description", action="store_true")
    parser.add_argument("--server", help="the server program to measure (the build's own by default)")
    parser.add_argument("--environment", action="append", default=[],
                        help="NAME=VALUE for the server's environment (the allocator's settings, say)")
    arguments = parser.parse_args()
    deployment = Deployment(arguments.build, arguments.source)
    for setting in arguments.environment:
        name, _, value = setting.partition("=")
        deployment.environment[name] = value
    if arguments.server:
        tool = deployment.tool
        deployment.tool = lambda *path: (os.path.abspath(arguments.server) if path[-1] == "VNTWebReportsServer"
                                         else tool(*path))
    try:
        if arguments.description:
            # A site of one Patchel whose description names the pictures.
            deployment.add_enterprise_database("Main", 5, 1)
            message = "".join('<img src="picture-%d.gif">' % index for index in range(8))
            count = "<Fields><Name>__FieldCount</Name><Number>0</Number><Contents>%d</Contents></Fields>"
            deployment.enterprise_sql(
                "update EXTERNAL_OBJECT_DEFS set Fields = convert_to(replace(convert_from(Fields, 'UTF8'), '%s', "
                "'<Fields><Name>Message</Name><Number>0</Number><Contents>%s</Contents></Fields>%s'), 'UTF8') "
                "where IsPatchel = 1 and ID = 1" % (count % 3, message.replace("<", "&lt;").replace(">", "&gt;"),
                                                    count % 4))
            deployment.trust_generated_site()
            site = deployment.enterprise_sql("select UndecoratedSitename from SITENAMEMAP where SiteID = 2")
        else:
            deployment.add_enterprise_database("Main", 5)
        deployment.start(debug_log=False)
        Client(deployment.url).create_first_administrator(deployment.setup_code(), "admin", PASSWORD)
        admin = UserClient(deployment.url, "admin")
        for name, read_only in (("mallory", "0"), ("reader", "1")):
            admin.post_change({"page": "AdministerUsers", "newUserFormSubmit": "1", "NewUserUsername": name,
                               "NewUserPassword": PASSWORD, "NewUserPassword2": PASSWORD, "UserClass": "normal",
                               "ReadOnlyUser": read_only})
        mallory = UserClient(deployment.url, "mallory")
        reader = UserClient(deployment.url, "reader")
        # The largest import the server takes, imported by the administrator
        # for everyone; and a 1 MB report typed in by a user.
        content = report_of(arguments.size, "imported").encode("latin-1")
        status, _, page = admin.upload({"page": "ImportReport", "addreport": "1", "ReportFormat": "html",
                                        "SaveReportName": "Large import", "SaveReportPublic": "1"},
                                       "xmlReport", "report.html", content, "text/html")
        imported = deployment.sql("select max(ID) from WEBREPORTS where ReportName = 'Large import'")
        if not imported or imported == "NULL":
            raise SystemExit("the import was not stored: " + page[-1000:])
        mallory.post_change({"page": "CreateNewReport2", "ReportType": "av", "SaveReportSubmit": "1",
                             "SaveReportName": "Typed report", "ReportData": report_of(1024 * 1024, "typed"),
                             "SaveReportPublic": "1"})
        typed = deployment.sql("select max(ID) from WEBREPORTS where ReportName = 'Typed report'")
        # The same size as the import, typed in by its author: her own views
        # are not sanitized, the floor of what a view of it costs.
        mallory.post_change({"page": "CreateNewReport2", "ReportType": "av", "SaveReportSubmit": "1",
                             "SaveReportName": "Typed large report",
                             "ReportData": report_of(arguments.size, "typed large"), "SaveReportPublic": "1"})
        typed_large = deployment.sql("select max(ID) from WEBREPORTS where ReportName = 'Typed large report'")
        print("import: %d bytes (report %s); typed report %s" % (len(content), imported, typed))
        if arguments.description:
            site_pictures(deployment)
            processor, wall, size = description_views(deployment, admin, site)
            print("a description with 8 MiB of the site's pictures: %.1f ms of processor a view, %.1f ms wall, "
                  "page %d bytes" % (processor, wall, size))
        if arguments.distinct:
            numbers = []
            for index in range(arguments.distinct):
                status, _, page = admin.upload({"page": "ImportReport", "addreport": "1", "ReportFormat": "html",
                                                "SaveReportName": "Import %d" % index, "SaveReportPublic": "1"},
                                               "xmlReport", "report.html",
                                               report_of(arguments.size, "import %d" % index).encode("latin-1"),
                                               "text/html")
                numbers.append(deployment.sql("select max(ID) from WEBREPORTS where ReportName = 'Import %d'" % index))
            figures = distinct_views_at_once(deployment, reader, numbers)
            print("%d different imports viewed at once: %d framed; resident %d MB before, peak %d MB (+%d), "
                  "%d MB after; %.2f s wall" %
                  (len(numbers), figures["framed"], figures["before"] // 1024, figures["peak"] // 1024,
                   (figures["peak"] - figures["before"]) // 1024, figures["after"] // 1024, figures["wall"]))
        if arguments.hosts:
            reader.get("page=CustomReport&ReportID=" + imported)
            figures = views_at_once_with_hosts(deployment, reader, "page=CustomReport&ReportID=" + imported,
                                               arguments.hosts)
            print("%d views of one import, 16 at once, each naming another host: %d framed; resident %d MB before, "
                  "peak %d MB (+%d), %d MB after; %.2f s wall" %
                  (arguments.hosts, figures["framed"], figures["before"] // 1024, figures["peak"] // 1024,
                   (figures["peak"] - figures["before"]) // 1024, figures["after"] // 1024, figures["wall"]))
        # One view first: the server's own start-up allocations settle.
        reader.get("page=CustomReport&ReportID=" + imported)
        for count in [int(value) for value in arguments.views.split(",")]:
            for round_ in range(arguments.rounds):
                figures = views_at_once(deployment, reader, "page=CustomReport&ReportID=" + imported, count)
                print("%d views at once, round %d: %d of %d framed; resident %d MB before, peak %d MB (+%d), "
                      "%d MB after; %.2f s wall, slowest %.2f s; %.1f ms of processor a view; page %d bytes" %
                      (count, round_ + 1, figures["framed"], count, figures["before"] // 1024,
                       figures["peak"] // 1024, (figures["peak"] - figures["before"]) // 1024,
                       figures["after"] // 1024, figures["wall"], figures["slowest"],
                       1000 * figures["cpu"] / count, figures["bytes"]))
        for count in [int(value) for value in arguments.views.split(",")]:
            figures = views_at_once(deployment, mallory, "page=CustomReport&ReportID=" + typed_large, count)
            print("its author's %d views at once of a report of that size: resident %d MB before, peak %d MB (+%d); "
                  "%.2f s wall; %.1f ms of processor a view" %
                  (count, figures["before"] // 1024, figures["peak"] // 1024,
                   (figures["peak"] - figures["before"]) // 1024, figures["wall"], 1000 * figures["cpu"] / count))
        # The typed report: someone else's (sanitized) beside its author's.
        for who, client in (("another user's view", admin), ("its author's view", mallory)):
            query = "page=CustomReport&" + urllib.parse.urlencode({"ReportID": typed})
            client.get(query)
            cpu = processor_seconds(deployment.process.pid)
            began = time.monotonic()
            for _ in range(20):
                client.get(query)
            print("1 MB custom report, %s: %.1f ms of processor a view, %.1f ms wall" %
                  (who, 1000 * (processor_seconds(deployment.process.pid) - cpu) / 20,
                   1000 * (time.monotonic() - began) / 20))
            figures = views_at_once(deployment, client, query, 16)
            print("1 MB custom report, %s, 16 at once: %d framed, %.1f answers/s, %.1f ms of processor a view" %
                  (who, figures["framed"], 16 / figures["wall"], 1000 * figures["cpu"] / 16))
        print("server alive: %s" % deployment.alive())
    finally:
        deployment.stop()


if __name__ == "__main__":
    main()
