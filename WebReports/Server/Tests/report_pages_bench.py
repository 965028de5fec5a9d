#!/usr/bin/env python3
"""Measures two report pages of VNTWebReportsServer beside PostgreSQL reading
the same rows, in one run on this machine. One server of its own reports over
an enterprise database of its own filled through the filling service's passes
with the generated reports of many computers (10,000 by default), each
carrying a result of every Patchel of a generated site (1,000 by default) and
of the action site's properties. wrk then asks, under the same number of
concurrent connections (16 by default), with the administrator's login
cookies, for

- the single computer page of the first computer (its properties, client
  settings, relevant and remediated Patchels, action results, analyses and
  comments),
- the value counts of "Computer Name" (one distinct value per computer, so
  every computer is a row of the table and a slice or "Other" of the pie),

and pgbench, with as many clients, runs the statements that read the same
rows: the computer's Patchel, property and action results, and the count of
computers per value of the property. Prints requests per second, p50 and p99
of each. Nothing here runs in CI.

Usage: report_pages_bench.py --build BUILD_DIR --source SOURCE_DIR [--seconds N] [--connections N]
                             [--computers N] [--patchels N]"""

import argparse
import html
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webreports_deployment import Deployment  # noqa: E402
from webreports_bench import fetch, log_in_first_administrator, measure, resident, wait_for_load  # noqa: E402

FIRST_COMPUTER = 1000


def pgbench(label, deployment, database, statements, arguments):
    """Runs the statements as one pgbench transaction under the connections
    and prints transactions per second, p50 and p99 from its per-transaction
    log."""
    environment = deployment.environment
    work = tempfile.mkdtemp(prefix="report-pages-pgbench-")
    try:
        script = os.path.join(work, "statements.sql")
        with open(script, "w") as out:
            out.write("".join(statement.rstrip(";") + ";\n" for statement in statements))
        command = [os.path.join("/usr/lib/postgresql/15/bin", "pgbench"), "-n", "-f", script,
                   "-c", str(arguments.connections), "-j", "2", "-T", str(arguments.seconds), "-l",
                   "--log-prefix", os.path.join(work, "log"), "-h", environment["VNT_DB_SOCKET_DIR"],
                   "-p", environment["VNT_DB_PORT"], "-U", environment["VNT_DB_USER"], database]
        output = subprocess.run(command, check=True, capture_output=True, text=True, cwd=work,
                                env=dict(environment, PGPASSWORD=environment["VNT_DB_PASSWORD"])).stdout
        latencies = []
        for name in os.listdir(work):
            if name.startswith("log"):
                with open(os.path.join(work, name)) as log:
                    latencies += [int(line.split()[2]) / 1000.0 for line in log if line.strip()]
        rate = re.search(r"tps = ([0-9.]+)", output).group(1)
        cuts = statistics.quantiles(sorted(latencies), n=100)
        print("%-48s %10.2f req/s   p50 %-9s p99 %-9s" % (label, float(rate), "%.2fms" % cuts[49],
                                                          "%.2fms" % cuts[98]), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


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
    subprocess.run(["wrk", "-t2", "-c%d" % arguments.connections, "-d%ds" % arguments.seconds, "-H",
                    "Cookie: " + cookie, url], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    recorder.send_signal(2)
    recorder.wait()
    report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children", "--sort", "symbol", "-g", "none"],
                            capture_output=True, text=True).stdout
    os.unlink(data)
    lines = [line for line in report.splitlines() if re.match(r"\s*[0-9.]+%", line)]
    print("\n".join(lines[:20]), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--connections", type=int, default=16)
    parser.add_argument("--computers", type=int, default=10000)
    parser.add_argument("--patchels", type=int, default=1000)
    parser.add_argument("--perf", action="store_true", help="print where the server spends its time on each page")
    arguments = parser.parse_args()
    if shutil.which("wrk") is None:
        sys.exit("wrk is not installed")

    deployment = Deployment(arguments.build, arguments.source)
    try:
        began = time.monotonic()
        database = deployment.add_enterprise_database("Main", arguments.computers, arguments.patchels)
        filled = time.monotonic()
        print("%d computers with %d Patchel results each filled in %.0f s"
              % (arguments.computers, arguments.patchels, filled - began), flush=True)
        deployment.start()
        cookie = log_in_first_administrator(deployment.url, deployment.setup_code())
        wait_for_load(deployment.url, cookie, arguments.computers)
        print("server started and loaded in %.0f s; %s" % (time.monotonic() - filled, resident(deployment)),
              flush=True)

        computer_url = deployment.url + "webreports?page=SingleComputerReport&ComputerName=" + \
            urllib.parse.quote("Main/%d" % FIRST_COMPUTER, safe="")
        computer_page = fetch(computer_url, cookie)
        if b"SIM-%d" % FIRST_COMPUTER not in computer_page:
            raise RuntimeError("the single computer page does not name the computer")
        counts_url = deployment.url + property_link(computer_page, "Computer Name").lstrip("/")
        counts_page = fetch(counts_url, cookie)
        if b"SIM-%d" % FIRST_COMPUTER not in counts_page:
            raise RuntimeError("the value counts do not show the first computer's name")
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
    finally:
        deployment.stop()


if __name__ == "__main__":
    main()
