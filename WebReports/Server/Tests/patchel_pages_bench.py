#!/usr/bin/env python3
"""Measures the Patchel list of VNTWebReportsServer beside the one SQL query
that reads the same rows, on this machine in one run. One server of its own
reports over the benchmarks' kept enterprise database (bench_server.py),
filled once through the filling service's passes with the generated reports
of many computers (10,000 by default) that each carry a result of every
Patchel of a generated site (1,000 by default), whose masthead the server
trusts. The page is checked against SQL first (the Patchel count and each
row's affected and remediated computers). wrk asks for the first page of All
Patchels (100 rows by name, each with its affected and remediated computers
counted over its results) under the given number of connections; pgbench
runs the SQL that reads what the page must at least read (the first 100
Patchels by name and the relevance of each of their results, counted per
Patchel; PATCHELRESULTS indexed by Patchel) with as many clients. Prints
requests per second, p50 and p99 of both. The server, wrk and pgbench's
backends run on the processors bench_support.py names. Nothing here runs in
CI.

Usage: patchel_pages_bench.py --build BUILD_DIR --source SOURCE_DIR [--seconds N] [--connections N]
                              [--computers N] [--patchels N] [--rebuild] [--drop]"""

import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_checks import check_all_patchels  # noqa: E402
from bench_server import BenchServer, add_arguments  # noqa: E402
from bench_support import fetch, measure, pgbench  # noqa: E402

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
    add_arguments(parser)
    arguments = parser.parse_args()
    if shutil.which("wrk") is None:
        sys.exit("wrk is not installed")

    with BenchServer(arguments) as server:
        cookie = server.cookies["admin"]
        patchel_list = server.url + "webreports?page=CreateNewReport2&ReportType=tf"
        page = fetch(patchel_list, cookie)
        faults = check_all_patchels(page, server.truths["admin"], {})
        if faults:
            sys.exit("All Patchels does not show what the database holds:\n  " + "\n  ".join(faults))
        print("All Patchels page of %d bytes; %d connections, %ds each" % (len(page), arguments.connections,
                                                                            arguments.seconds), flush=True)
        measure("VNTWebReportsServer All Patchels, page 1", patchel_list, arguments, cookie)
        pgbench("SQL: the first 100 Patchels' counts", server.deployment, server.database, [PATCHEL_LIST_SQL],
                arguments)
        print("\n".join(server.figures()))


if __name__ == "__main__":
    main()
