#!/usr/bin/env python3
"""Measures the Patchel list of VNTWebReportsServer beside the one SQL query
that reads the same rows, on this machine in one run. One server of its own
reports over an enterprise database of its own, filled through the filling
service's passes with the generated reports of many computers (10,000 by
default) that each carry a result of every Patchel of a generated site
(1,000 by default), whose masthead the server trusts. wrk asks for the first
page of All Patchels (100 rows by name, each with its affected and
remediated computers counted over its results) under the given number of
connections; pgbench runs the SQL that reads what the page must at least
read (the first 100 Patchels by name and the relevance of each of their
results, counted per Patchel) with as many clients. Prints requests per second,
p50 and p99 of both. Nothing here runs in CI.

Usage: patchel_pages_bench.py --build BUILD_DIR --source SOURCE_DIR [--seconds N] [--connections N]
                              [--computers N] [--patchels N]"""

import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report_pages_bench import pgbench  # noqa: E402
from webreports_bench import fetch, log_in_first_administrator, measure, resident, wait_for_load  # noqa: E402
from webreports_deployment import Deployment  # noqa: E402

PATCHEL_LIST_SQL = """with shown as (
    select ID, Name from EXTERNAL_OBJECT_DEFS where IsPatchel = 1 order by Name limit 100)
select s.ID, s.Name,
       count(*) filter (where r.IsRelevant = 1) as affected,
       count(*) filter (where r.IsRelevant = 0) as remediated
from shown s left join PATCHELRESULTS r on r.SiteID = 2 and r.ID = s.ID
group by s.ID, s.Name
order by s.Name
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--connections", type=int, default=16)
    parser.add_argument("--computers", type=int, default=10000)
    parser.add_argument("--patchels", type=int, default=1000)
    arguments = parser.parse_args()
    if shutil.which("wrk") is None:
        sys.exit("wrk is not installed")

    deployment = Deployment(arguments.build, arguments.source)
    try:
        began = time.monotonic()
        database = deployment.add_enterprise_database("Main", arguments.computers, arguments.patchels)
        deployment.trust_generated_site()
        filled = time.monotonic()
        print("%d computers with %d Patchel results each filled in %.0f s"
              % (arguments.computers, arguments.patchels, filled - began), flush=True)
        deployment.start()
        cookie = log_in_first_administrator(deployment.url, deployment.setup_code())
        wait_for_load(deployment.url, cookie, arguments.computers)
        patchel_list = deployment.url + "webreports?page=CreateNewReport2&ReportType=tf"
        found = b"(%d Patchels found." % arguments.patchels
        deadline = time.monotonic() + 600
        page = fetch(patchel_list, cookie)
        while found not in page and time.monotonic() < deadline:
            time.sleep(2)
            page = fetch(patchel_list, cookie)
        if found not in page:
            raise RuntimeError("All Patchels does not list every Patchel")
        print("server started and loaded in %.0f s; %s; All Patchels page of %d bytes"
              % (time.monotonic() - filled, resident(deployment), len(page)), flush=True)
        print("%d connections, %ds each" % (arguments.connections, arguments.seconds), flush=True)
        measure("VNTWebReportsServer All Patchels, page 1", patchel_list, arguments, cookie)
        pgbench("SQL: the first 100 Patchels' counts", deployment, database, [PATCHEL_LIST_SQL], arguments)
    finally:
        deployment.stop()


if __name__ == "__main__":
    main()
