#!/usr/bin/env python3
"""Measures VNTWebReportsServer beside nginx on this machine. One server of
its own (a temporary installation root and a reporting database of its own on
the private PostgreSQL) reports over the benchmarks' kept enterprise database
of many computers (10,000 by default) that each carry a result of every
Patchel of a generated site (1,000 by default), filled once through the
filling service's passes, whose site the server trusts (bench_server.py,
bench_deployment.py). It gets its first administrator and loads the
database whole; the pages below are checked against SQL first (the computer
count and rows, the Overview's counts, the count's answer); wrk then asks,
under the same number of concurrent connections, for

- the Create Report page with the administrator's login cookies (the
  session is looked up in the reporting database and the page written for
  the user at every request),
- the login page without a cookie,
- the XML relevance answer of a small plural expression with the login
  cookies (session look-up, one evaluation through the engine under the
  evaluation lock, the XML document),
- the first page of All Computers (100 rows, by name) with the cookies, and
  its last page sorted by computer ID, highest first (every request
  walks, sorts and pages all the computers),
- the XML relevance answer of an expression that counts the computers
  whose names end in 7 (every request walks all the computers through the
  session inspectors),
- the same Create Report page, XML answers and All Computers page saved as
  static files and served by nginx with one worker, as the reference;
- the SOAP relevance interface with the administrator's name and password
  in every request (as SOAP clients send them; no cookie): first the
  connections' clients from a cold record of verified logins for longer than
  it keeps an entry (--soap-record-seconds, 320 by default), the refused
  answers counted in the first seconds, around the entry's end and in all;
  then the small expression and the count under wrk, every answer checked
  (status 200 and the expected value), beside the count's SQL through
  pgbench.

--soap-only measures the SOAP requests and their anchors alone (the XML
answers with the login cookies and the count's SQL).

Prints how the deployment was made, how long the load took and the memory
it took, the count's answer, then requests per second, p50 and p99 of each.
VNT_BENCH_SERVER_CPUS and VNT_BENCH_LOAD_CPUS (taskset lists, such as 2-3)
put the servers (ours and nginx) and wrk on processors of their own
(bench_support.py). Nothing here runs in CI.

Usage: webreports_bench.py --build BUILD_DIR --source SOURCE_DIR [--seconds N] [--connections N]
                           [--computers N] [--patchels N] [--rebuild] [--drop] [--soap-only]
                           [--soap-record-seconds N]"""

import argparse
import http.client
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import xml.sax.saxutils

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_checks import NAME_ROW, check_all_computers, check_overview, check_relevance_count  # noqa: E402
from bench_server import BenchServer, add_arguments  # noqa: E402
from bench_support import (PASSWORD, Nginx, cpus_of, fetch, measure, measure_checked_post, on_cpus,  # noqa: E402
                           pgbench)


RELEVANCE = "(1; 2; 3; 4; 5; 6; 7; 8) whose (it mod 2 = 0)"
# Counts the generated computers whose names end in 7: a tenth of them.
COUNT_RELEVANCE = 'number of vnt computers whose (name of it ends with "7")'
# The rows the count needs, for PostgreSQL.
COUNT_SQL = "select count(*) from QUESTIONRESULTS where %s and ResultsText like '%%7' || chr(10)" % NAME_ROW


def soap_envelope(expression, name="admin", password=PASSWORD):
    """A GetRelevanceResult request with the credentials, as a SOAP client
    sends it."""
    values = [xml.sax.saxutils.escape(value) for value in (name, password, expression)]
    return ('<?xml version="1.0" encoding="UTF-8"?><soapenv:Envelope '
            'xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"><soapenv:Body><GetRelevanceResult>'
            '<username>%s</username><password>%s</password><relevanceExpr>%s</relevanceExpr>'
            '</GetRelevanceResult></soapenv:Body></soapenv:Envelope>' % tuple(values))


def soap_client_answers(url, body, expected, deadline, outcomes, lock, began):
    """One SOAP client on a kept connection, asking again as soon as it is
    answered until the deadline; each answer's time from `began` and
    "right" or its status (None for a connection that failed)."""
    parts = urllib.parse.urlsplit(url)
    connection = None
    while time.monotonic() < deadline:
        try:
            if connection is None:
                connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=120)
            connection.request("POST", parts.path, body=body, headers={"Content-Type": "text/xml"})
            response = connection.getresponse()
            answer = response.read()
            outcome = "right" if response.status == 200 and expected in answer else response.status
            if response.getheader("Connection", "").lower() == "close":
                connection.close()
                connection = None
        except (OSError, http.client.HTTPException):
            outcome = None
            connection = None
        with lock:
            outcomes.append((time.monotonic() - began[0], outcome))


def measure_soap_record(url, arguments, expression, expected):
    """The SOAP clients from a cold record of verified logins, as at a
    start, for longer than the record keeps an entry (VerifiedLogins.h, 5
    minutes), every answer checked: the right answers, and the refused ones
    in the first 6 s, in the 20 s around the end of the first entry, and in
    all."""
    seconds = arguments.soap_record_seconds
    outcomes, lock = [], threading.Lock()
    began = [time.monotonic()]
    deadline = began[0] + seconds
    body = soap_envelope(expression).encode()
    load_cpus = cpus_of("VNT_BENCH_LOAD_CPUS")
    affinity = os.sched_getaffinity(0)
    if load_cpus:
        os.sched_setaffinity(0, expand_cpus(load_cpus))
    try:
        clients = [threading.Thread(target=soap_client_answers,
                                    args=(url, body, expected.encode(), deadline, outcomes, lock, began))
                   for _ in range(arguments.connections)]
        for client in clients:
            client.start()
        for client in clients:
            client.join()
    finally:
        os.sched_setaffinity(0, affinity)

    def refused(start, end):
        found = [outcome for at, outcome in outcomes if start <= at < end and outcome != "right"]
        kinds = sorted(set(found), key=str)
        return "%d%s" % (len(found), " (%s)" % ", ".join("%s %d" % (kind, found.count(kind)) for kind in kinds)
                         if found else "")

    right = sum(1 for _, outcome in outcomes if outcome == "right")
    print("SOAP from a cold record, %d clients for %d s: %d right answers (%.0f/s); refused in the first 6 s: %s, "
          "from 290 to 310 s: %s, in all: %s" % (arguments.connections, seconds, right, right / seconds,
                                                  refused(0, 6), refused(290, 310), refused(0, seconds + 1)),
          flush=True)


def expand_cpus(cpus):
    """The processors of a taskset list (such as 2-3,5)."""
    found = set()
    for part in cpus.split(","):
        first, _, last = part.partition("-")
        found.update(range(int(first), int(last or first) + 1))
    return found


def measure_soap(url, arguments, cookie, count_answer, server):
    """The SOAP requests with credentials from a cold record across its
    end, then every answer checked under wrk, beside the same answers by the
    login cookies and the count's SQL."""
    soap_url = url + "webreports"
    if arguments.soap_record_seconds:
        measure_soap_record(soap_url, arguments, RELEVANCE, "<a>8</a>")
    requests = [("small relevance", RELEVANCE, "<a>8</a>"),
                ("count, %d computers" % arguments.computers, COUNT_RELEVANCE, "<a>%s</a>" % count_answer)]
    for what, expression, expected in requests:
        answer = fetch(soap_url, data=soap_envelope(expression).encode())
        if expected.encode() not in answer:
            sys.exit("the SOAP %s answer is not the expected %s: %r" % (what, expected, answer[:500]))
    print("SOAP: %d clients, each request with the name and password" % arguments.connections, flush=True)
    for what, expression, expected in requests:
        measure_checked_post("VNTWebReportsServer SOAP %s" % what, soap_url, soap_envelope(expression),
                             "text/xml", expected, arguments)
    measure("VNTWebReportsServer relevance XML (session)",
            url + "webreports?page=EvaluateRelevanceOnly&expr=" + urllib.parse.quote(RELEVANCE), arguments, cookie)
    measure("VNTWebReportsServer relevance count (session)",
            url + "webreports?page=EvaluateRelevanceOnly&expr=" + urllib.parse.quote(COUNT_RELEVANCE), arguments,
            cookie)
    pgbench("PostgreSQL, the count's rows", server.deployment, server.database, [COUNT_SQL], arguments)


def sorted_last_page(page_url):
    """The URL of the All Computers page sorted by computer ID, highest
    first, at its last page (the parameters the heading's form posts after
    two clicks on it)."""
    return page_url + "&SortColumn=1-0&ColumnSortOrder=-1&ResultPage=1000000"  # beyond the last shows the last


def profile_writer_share(deployment, url, cookie, seconds, connections):
    """The share of the server's samples in the page writer (HTMLWriter and
    WebReportsHTML and the page pieces) while wrk asks for the page, from
    perf; None without perf."""
    if shutil.which("perf") is None:
        return None
    data = tempfile.mktemp(prefix="webreports-perf-")
    recorder = subprocess.Popen(["perf", "record", "-F", "499", "-g", "-o", data, "-p", str(deployment.process.pid)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    subprocess.run(on_cpus("VNT_BENCH_LOAD_CPUS",
                           ["wrk", "-t2", "-c%d" % connections, "-d%ds" % seconds, "-H", "Cookie: " + cookie, url]),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    recorder.send_signal(2)
    recorder.wait()
    report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children", "--sort", "symbol"],
                            capture_output=True, text=True).stdout
    os.unlink(data)
    total = writer = 0.0
    for line in report.splitlines():
        match = re.match(r"\s*([0-9.]+)%\s+(?:\S+\s+)?\[[.k]\]\s+(.*)", line)
        if not match:
            continue
        share = float(match.group(1))
        total += share
        symbol = match.group(2)
        if re.search(r"HTMLWriter|WebReportsHTML|EscapeTextForMode|FlexChart|Severity\w*Chart|WriteTimeIntervals"
                     r"|MakeLink|MakeHiddenFormLink|WritePage|WriteNavigation", symbol):
            writer += share
    return writer, total


def main():
    parser = argparse.ArgumentParser()
    add_arguments(parser)
    parser.add_argument("--soap-only", action="store_true",
                        help="measure only the SOAP requests and their anchors")
    parser.add_argument("--soap-record-seconds", type=int, default=320,
                        help="SOAP clients from a cold record for this long first (0: none)")
    arguments = parser.parse_args()
    for tool in ("wrk", "nginx"):
        if shutil.which(tool) is None:
            sys.exit("%s is not installed" % tool)

    nginx = None
    with BenchServer(arguments) as server:
        try:
            url, cookie, truth = server.url, server.cookies["admin"], server.truths["admin"]
            computer_list = url + "webreports?page=CreateNewReport2&ReportType=sc"
            computer_page = fetch(computer_list, cookie)
            faults = check_all_computers(computer_page, truth, {})
            computer_sorted = sorted_last_page(computer_list)
            sorted_page = fetch(computer_sorted, cookie)
            last_first = (arguments.computers - 1) // 100 * 100 + 1  # 100 rows a page, the user's default
            if b"Displaying computers %d-%d)" % (last_first, arguments.computers) not in sorted_page:
                faults.append("the sorted All Computers page is not the last one")
            count_url = url + "webreports?page=EvaluateRelevanceOnly&expr=" + urllib.parse.quote(COUNT_RELEVANCE)
            count = fetch(count_url, cookie)
            said = re.findall(rb"<(?:answer|error)[^>]*>([^<]*)</", count)
            print("%s: %s" % (COUNT_RELEVANCE, b" ".join(said or [count[:300]]).decode(errors="replace")), flush=True)
            faults += check_relevance_count(count, truth, {})
            if arguments.soap_only:
                if faults:
                    sys.exit("the pages do not show what the database holds:\n  " + "\n  ".join(faults))
                measure_soap(url, arguments, cookie, truth.names_ending_in(7), server)
                print("\n".join(server.figures()))
                return
            create_report = url + "webreports?page=CreateNewReport"
            page = fetch(create_report, cookie)
            if b"Please choose a report type" not in page:
                faults.append("the session cookie did not open the Create Report page")
            relevance = url + "webreports?page=EvaluateRelevanceOnly&expr=" + urllib.parse.quote(RELEVANCE)
            answer = fetch(relevance, cookie)
            if b"<answer>8</answer>" not in answer:
                faults.append("the relevance answer is not the expected one: %r" % answer)
            overview = url + "webreports?page=Main"
            overview_page = fetch(overview, cookie)
            faults += ["Overview: " + fault for fault in check_overview(overview_page, truth, {})]
            if faults:
                sys.exit("the pages do not show what the database holds:\n  " + "\n  ".join(faults))
            nginx = Nginx({"CreateReport.html": page, "Relevance.xml": answer, "AllComputers.html": computer_page,
                           "Overview.html": overview_page, "Count.xml": count})
            static_url = nginx.url
            print("%d connections, %ds each, wrk -t2; Create Report page of %d bytes, relevance answer of %d bytes, "
                  "All Computers page of %d bytes" % (arguments.connections, arguments.seconds, len(page),
                                                     len(answer), len(computer_page)))
            measure("VNTWebReportsServer Create Report (session)", create_report, arguments, cookie)
            measure("VNTWebReportsServer login page", url + "webreports", arguments)
            measure("VNTWebReportsServer relevance XML (session)", relevance, arguments, cookie)
            measure("VNTWebReportsServer relevance count, %d computers" % arguments.computers, count_url, arguments,
                    cookie)
            measure("VNTWebReportsServer All Computers, page 1", computer_list, arguments, cookie)
            measure("VNTWebReportsServer All Computers, sorted, last", computer_sorted, arguments, cookie)
            measure("nginx, 1 worker, Create Report as a file", static_url + "CreateReport.html", arguments)
            measure("nginx, 1 worker, relevance answer as a file", static_url + "Relevance.xml", arguments)
            measure("nginx, 1 worker, count answer as a file", static_url + "Count.xml", arguments)
            measure("nginx, 1 worker, All Computers as a file", static_url + "AllComputers.html", arguments)
            measure_soap(url, arguments, cookie, truth.names_ending_in(7), server)
            print("Overview page of %d bytes" % len(overview_page), flush=True)
            measure("VNTWebReportsServer Overview (session)", overview, arguments, cookie)
            measure("nginx, 1 worker, Overview as a file", static_url + "Overview.html", arguments)
            shares = profile_writer_share(server.deployment, overview, cookie, arguments.seconds,
                                          arguments.connections)
            if shares is not None:
                print("Overview: %.1f%% of the server's samples in the page writer (of %.1f%% attributed)" % shares)
            print("\n".join(server.figures()))
        finally:
            if nginx is not None:
                nginx.stop()


if __name__ == "__main__":
    main()
