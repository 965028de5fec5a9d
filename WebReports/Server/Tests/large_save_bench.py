#!/usr/bin/env python3
"""Measures what large saves at once cost the web-reports server: a normal
user posts many saves at once of her own custom report of about 4 MB (a
form of 6-7 MB, within the largest form the server reads), while another
user asks for his pages one after the other. One server of its own (the
build given) over a reporting database of its own and a small enterprise
database. Prints, for each count of saves, the server's resident memory before and at its
peak (VmHWM), the saves stored and refused (and with what), the wall time,
and the other user's answers with their slowest; nothing here runs in CI.

Usage: large_save_bench.py --build BUILD_DIR --source SOURCE_DIR [--saves 16,64,256] [--size BYTES] [--alone]
                           [--addresses N]"""

import argparse
import http.client
import os
import re
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from foreign_frame_bench import PASSWORD, UserClient, processor_seconds, report_of  # noqa: E402
from webreports_deployment import Deployment  # noqa: E402

# A save waits for its answer as long as the server lets it.
ANSWER_SECONDS = 900


def post_raw(port, cookie, body, rest=b"", source="127.0.0.1"):
    """One post of the body and its rest on a connection of its own from the
    loopback address (the large body shared by every post, without a copy):
    the status and the page."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=ANSWER_SECONDS, source_address=(source, 0))
    try:
        connection.putrequest("POST", "/webreports")
        connection.putheader("Content-Type", "application/x-www-form-urlencoded")
        connection.putheader("Cookie", cookie)
        connection.putheader("Content-Length", str(len(body) + len(rest)))
        connection.endheaders()
        connection.send(body)
        connection.send(rest)
        answer = connection.getresponse()
        return answer.status, answer.read().decode("latin-1")
    except OSError as error:
        return 0, "connection failed: %s" % error
    finally:
        connection.close()


def saves_at_once(deployment, saver, other, count, body, addresses):
    """count saves of the body at once by the saver, the other user's pages
    one after the other meanwhile; the figures."""
    stored_before = int(deployment.sql("select count(*) from WEBREPORTS where ReportName like 'Large save %'"))
    deployment.reset_memory_peak()
    before = deployment.memory("VmRSS")
    cpu = processor_seconds(deployment.process.pid)
    answers = [None] * count
    start = threading.Barrier(count + 1)
    done = threading.Event()
    pages = []

    def save(index):
        start.wait()
        began = time.monotonic()
        status, page = post_raw(deployment.port, saver.cookie_header(), body,
                                ("&SaveReportName=Large+save+%d-%d" % (count, index)).encode(),
                                "127.0.0.%d" % (1 + index % addresses))
        answers[index] = (status, page, time.monotonic() - began)

    def browse():
        start.wait()
        while other and not done.is_set():
            began = time.monotonic()
            status, _, page = other.get("page=CreateNewReport")
            pages.append((status == 200 and "createForm" in page, time.monotonic() - began))

    threads = [threading.Thread(target=save, args=(index,)) for index in range(count)]
    browser = threading.Thread(target=browse)
    for thread in threads + [browser]:
        thread.start()
    began = time.monotonic()
    for thread in threads:
        thread.join()
    wall = time.monotonic() - began
    done.set()
    browser.join()
    peak = deployment.memory("VmHWM")
    after = deployment.memory("VmRSS")
    stored = int(deployment.sql("select count(*) from WEBREPORTS where ReportName like 'Large save %'")) - stored_before
    refusals = {}
    for status, page, _ in answers:
        # A stored report's save is answered with the way to its page.
        if status == 302:
            continue
        text = re.sub(r"\s+", " ", re.sub(r"<[^>]+>", " ", page))
        found = re.search(r"(The server is busy[^.]*\.|The request is too large\.|connection failed[^,]*)", text)
        reason = "%d %s" % (status, found.group(1) if found else text[-200:])
        refusals[reason] = refusals.get(reason, 0) + 1
    return {"before": before, "peak": peak, "after": after, "stored": stored, "refusals": refusals, "wall": wall,
            "cpu": processor_seconds(deployment.process.pid) - cpu,
            "slowest save": max(seconds for _, _, seconds in answers),
            "pages": len(pages), "pages answered": sum(1 for ok, _ in pages if ok),
            "slowest page": max((seconds for _, seconds in pages), default=0)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--saves", default="16,64,256")
    parser.add_argument("--size", type=int, default=4 * 1024 * 1024)
    parser.add_argument("--alone", action="store_true", help="without the other user's pages")
    parser.add_argument("--addresses", type=int, default=1, help="the loopback addresses her saves come from")
    arguments = parser.parse_args()
    deployment = Deployment(arguments.build, arguments.source)
    try:
        deployment.add_enterprise_database("Main", 5)
        deployment.start(debug_log=False)
        from WebReportsServerTest import Client  # noqa: E402
        Client(deployment.url).create_first_administrator(deployment.setup_code(), "admin", PASSWORD)
        admin = UserClient(deployment.url, "admin")
        for name in ("mallory", "bob"):
            admin.post_change({"page": "AdministerUsers", "newUserFormSubmit": "1", "NewUserUsername": name,
                               "NewUserPassword": PASSWORD, "NewUserPassword2": PASSWORD, "UserClass": "normal",
                               "ReadOnlyUser": "0"})
        mallory = UserClient(deployment.url, "mallory")
        mallory.cookie_header = lambda: "; ".join("%s=%s" % (c.name, c.value) for c in mallory.cookies)
        bob = UserClient(deployment.url, "bob")
        report = report_of(arguments.size, "saved")
        body = urllib.parse.urlencode({"page": "CreateNewReport2", "ReportType": "av", "SaveReportSubmit": "1",
                                       "ReportData": report, "SaveReportPublic": "0",
                                       "FormToken": mallory.token}).encode("latin-1")
        print("report %d bytes, form %d bytes" % (len(report), len(body)))
        # One save first: the server's own start-up allocations settle.
        status, page = post_raw(deployment.port, mallory.cookie_header(), body, b"&SaveReportName=First+save")
        print("one save: status %d, resident %d MB, peak %d MB" %
              (status, deployment.memory("VmRSS") // 1024, deployment.memory("VmHWM") // 1024))
        for count in [int(value) for value in arguments.saves.split(",")]:
            figures = saves_at_once(deployment, mallory, None if arguments.alone else bob, count, body,
                                    arguments.addresses)
            print("%d saves at once: resident %d MB before, peak %d MB (+%d), %d MB after; %d stored, refused %s; "
                  "%.1f s wall, "
                  "slowest save %.1f s, %.0f ms of processor a save; the other user's pages: %d of %d answered, "
                  "slowest %.2f s" %
                  (count, figures["before"] // 1024, figures["peak"] // 1024,
                   (figures["peak"] - figures["before"]) // 1024, figures["after"] // 1024, figures["stored"],
                   figures["refusals"] or "none",
                   figures["wall"], figures["slowest save"], 1000 * figures["cpu"] / count,
                   figures["pages answered"], figures["pages"], figures["slowest page"]))
        print("server alive: %s" % deployment.alive())
    finally:
        deployment.stop()


if __name__ == "__main__":
    main()
