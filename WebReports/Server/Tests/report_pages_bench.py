#!/usr/bin/env python3
"""Measures two report pages of VNTWebReportsServer beside PostgreSQL reading
the same rows, in one run on this machine. One server of its own reports over
the benchmarks' kept enterprise database (bench_server.py), filled once
through the filling service's passes with the generated reports of many
computers (10,000 by default), each carrying a result of every Patchel of a
generated site (1,000 by default), whose site the server trusts, and of the
action site's properties. The computer's page is checked against SQL first
(its relevant and remediated Patchels and each one's counts). wrk then asks,
under the same number of concurrent connections (16 by default), with the
administrator's login cookies, for

- the single computer page of the first computer (its properties, client
  settings, relevant and remediated Patchels, action results, analyses and
  comments),
- the value counts of "Computer Name" (one distinct value per computer, so
  every computer is a row of the table and a slice or "Other" of the pie),

and pgbench, with as many clients, runs the statements that read the same
rows: the computer's Patchel, property and action results, and the count of
computers per value of the property. Prints requests per second, p50 and p99
of each. The server, wrk and pgbench's backends run on the processors
bench_support.py names. Nothing here runs in CI.

Usage: report_pages_bench.py --build BUILD_DIR --source SOURCE_DIR [--seconds N] [--connections N]
                             [--computers N] [--patchels N] [--rebuild] [--drop] [--perf]"""

import argparse
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_checks import check_single_computer  # noqa: E402
from bench_server import BenchServer, add_arguments  # noqa: E402
from bench_support import fetch, measure, on_cpus, pgbench  # noqa: E402

FIRST_COMPUTER = 1000


def property_link(page, name):
    """The value-counts address the computer page links the property's name to."""
    for href, text in re.findall(rb'<a href="([^"]*RetrievedPropertiesReport[^"]*)"[^>]*>([^<]*)</a>', page):
        if html.unescape(text.decode("latin-1")) == name:
            return html.unescape(href.decode("latin-1"))
    raise RuntimeError("the computer's page does not link %s" % name)


def top_symbols(deployment, url, cookie, arguments):
    """Where the server spends its time while wrk asks for the page: the
    perf symbols with the largest shares."""
    data = tempfile.mktemp(prefix="report-pages-perf-")
    recorder = subprocess.Popen(["perf", "record", "-F", "499", "-g", "-o", data, "-p", str(deployment.process.pid)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    subprocess.run(on_cpus("VNT_BENCH_LOAD_CPUS", ["wrk", "-t2", "-c%d" % arguments.connections,
                                                   "-d%ds" % arguments.seconds, "-H", "Cookie: " + cookie, url]),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    recorder.send_signal(2)
    recorder.wait()
    report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children", "--sort", "symbol", "-g", "none"],
                            capture_output=True, text=True).stdout
    os.unlink(data)
    lines = [line for line in report.splitlines() if re.match(r"\s*[0-9.]+%", line)]
    print("\n".join(lines[:20]), flush=True)


def main():
    parser = argparse.ArgumentParser()
    add_arguments(parser)
    parser.add_argument("--perf", action="store_true", help="print where the server spends its time on each page")
    arguments = parser.parse_args()
    if shutil.which("wrk") is None:
        sys.exit("wrk is not installed")

    with BenchServer(arguments) as server:
        deployment, database, cookie = server.deployment, server.database, server.cookies["admin"]
        computer_url = server.url + "webreports?page=SingleComputerReport&ComputerName=" + \
            urllib.parse.quote("Main/%d" % FIRST_COMPUTER, safe="")
        computer_page = fetch(computer_url, cookie)
        faults = check_single_computer(computer_page, server.truths["admin"], {"computer": FIRST_COMPUTER})
        if b"SIM-%d" % FIRST_COMPUTER not in computer_page:
            faults.append("the single computer page does not name the computer")
        counts_url = server.url + property_link(computer_page, "Computer Name").lstrip("/")
        counts_page = fetch(counts_url, cookie)
        if b"SIM-%d" % FIRST_COMPUTER not in counts_page:
            faults.append("the value counts do not show the first computer's name")
        if faults:
            sys.exit("the pages do not show what the database holds:\n  " + "\n  ".join(faults))
        key = deployment.enterprise_sql(
            "select SiteID || ' ' || AnalysisID || ' ' || PropertyID from QUESTIONRESULTS "
            "where ComputerID = %d and ResultsText like 'SIM-%d%%' limit 1" % (FIRST_COMPUTER, FIRST_COMPUTER)).split()
        if len(key) != 3:
            raise RuntimeError("no Computer Name result of the first computer in the database")
        patchel_results = deployment.enterprise_sql(
            "select count(*) from PATCHELRESULTS where ComputerID = %d" % FIRST_COMPUTER)
        property_results = deployment.enterprise_sql(
            "select count(*) from QUESTIONRESULTS where ComputerID = %d" % FIRST_COMPUTER)
        print("%d connections, %ds each; the computer has %s Patchel and %s property results; "
              "single computer page of %d bytes, value counts page of %d bytes"
              % (arguments.connections, arguments.seconds, patchel_results, property_results,
                 len(computer_page), len(counts_page)), flush=True)

        measure("VNTWebReportsServer single computer page", computer_url, arguments, cookie)
        if arguments.perf and shutil.which("perf"):
            top_symbols(deployment, computer_url, cookie, arguments)
        pgbench("PostgreSQL, the computer's result rows", deployment, database, [
            "select SiteID, ID, IsRelevant, LastBecameRelevant, LastBecameNonRelevant from PATCHELRESULTS "
            "where ComputerID = %d" % FIRST_COMPUTER,
            "select SiteID, AnalysisID, PropertyID, IsFailure, ResultsText from QUESTIONRESULTS "
            "where ComputerID = %d" % FIRST_COMPUTER,
            "select ActionID, State, StartTime, EndTime from ACTIONRESULTS where ComputerID = %d" % FIRST_COMPUTER,
        ], arguments)
        measure("VNTWebReportsServer value counts, %d computers" % arguments.computers, counts_url, arguments,
                cookie)
        if arguments.perf and shutil.which("perf"):
            top_symbols(deployment, counts_url, cookie, arguments)
        pgbench("PostgreSQL, count per value, %d computers" % arguments.computers, deployment, database, [
            "select ResultsText, count(*) from QUESTIONRESULTS where SiteID = %s and AnalysisID = %s and "
            "PropertyID = %s group by ResultsText order by 2 desc, 1" % tuple(key),
        ], arguments)
        print("\n".join(server.figures()))


if __name__ == "__main__":
    main()
