#!/usr/bin/env python3
"""Every page of the web-reports navigation, timed beside PostgreSQL reading
the same rows and nginx serving the same page as a file, in one run, over a
deployment of a real size that the benchmark keeps between runs
(bench_deployment.py: 10,000 computers with 1,000 Patchel results each by
default, or 100,000 with 200; the generated site trusted, so that the server
holds every result).

One VNTWebReportsServer of its own (a temporary installation root and a
reporting database of its own on the private PostgreSQL, its debug log and
its timed refreshes off) starts with the enterprise database listed but
switched off; the benchmark creates the first administrator and a second
user restricted by a saved filter (the computers whose "VNT Relay Service
Installed" is "Yes": every tenth), notes the server's resident memory,
switches the database on and times the load until the pages show what the
database holds. Then:

1. memory: the server's resident memory after the load minus before, per
   Patchel result, beside PostgreSQL's on-disk size of the same rows
   (pg_total_relation_size of PATCHELRESULTS, and its heap alone, per row);
2. checks: every page, for the administrator and for the restricted user,
   read back and compared with SQL over the computers that user may see
   (computer, Patchel and result counts, each shown row's counts, the
   relevance answers); a difference is printed as a fault and the run ends
   with status 1 after the figures;
3. figures: each page with wrk (16 connections; 2 for a page that takes a
   second or more, asked for by the benchmark's own client threads, at
   least twice each, since wrk ends its run before such pages answer), p50
   and requests/s, beside pgbench running the SQL that
   reads the page's rows with as many clients (PATCHELRESULTS indexed by
   Patchel and, through its primary key, by computer) and beside nginx
   serving the page saved as a file; a few pages again for the restricted
   user;
4. refresh: the results of the first ten Patchels of All Patchels flipped by
   SQL, a refresh asked for, and pages asked for meanwhile until they show
   the new counts; every answer must show the old counts or the new ones,
   for all ten Patchels alike, never a mixture; then the same back; then
   both again with the refresh asked for while the session cache file is
   being written (its writes made due one after the other by a
   CacheWritePeriod of 0 for the rounds), beside the time one write takes.
   The rounds flip each result an even number of times, so the kept
   deployment ends as it began.

The processors of the server, the load and the benchmark's PostgreSQL
backends come from VNT_BENCH_SERVER_CPUS, VNT_BENCH_LOAD_CPUS and
VNT_BENCH_DB_CPUS (bench_support.py); free memory and disk are watched and
the run stops its server when either runs short. Nothing here runs in CI.

Usage: navigation_bench.py --build BUILD_DIR --source SOURCE_DIR [--computers N] [--patchels N]
                           [--seconds N] [--connections N] [--slow-connections N] [--rebuild] [--drop]
                           [--pages KEY,KEY...] [--no-refresh]"""

import argparse
import math
import os
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_checks import (NAME_ROW, check_action_summary, check_all_computers, check_all_patchels,  # noqa: E402
                          check_issue_assessment, check_issue_compliance, check_overview, check_patchel_history,
                          check_patchel_progress, check_relevance_computer, check_relevance_count,
                          check_relevant_issue_history, check_relevant_patchels, check_single_computer,
                          check_single_patchel, check_text)
from bench_server import AGGREGATE_KEY, DATABASE_NAME, RESTRICTED_USER, BenchServer, add_arguments  # noqa: E402
from bench_support import (Nginx, conditions, cpus_of, fetch, format_ms, format_rate, found_counts,  # noqa: E402
                           load_average, page_text, process_memory_kb, relevance_answers, run_pgbench, run_wrk,
                           table_rows, time_page, timed_fetch)

CHOSEN_PATCHELS = 10
SLOW_PAGE_SECONDS = 1.0
REFRESH_TIMEOUT = 1800


# ---- the SQL each page's rows need ----
NAME_JOIN = "join QUESTIONRESULTS n on n.ComputerID = c.ComputerID and n.%s" % NAME_ROW.replace(
    " and ", " and n.")


def severity_ranks(truth):
    return ("select ID, case when f like '%%<Contents>Critical</Contents>%%' then 1 "
            "when f like '%%<Contents>Important</Contents>%%' then 2 when f like '%%<Contents>Moderate</Contents>%%' "
            "then 3 when f like '%%<Contents>Low</Contents>%%' then 4 else 5 end as Rank from (select ID, "
            "convert_from(Fields, 'UTF8') as f from EXTERNAL_OBJECT_DEFS where Sitename = '%s' and IsPatchel = 1) d"
            % truth.site)


def chosen_list(patchels):
    return ",".join(str(p) for p in patchels)


def sql_of(key, truth, context):
    site = truth.site
    chosen = chosen_list(context["patchels"])
    computer = context["computer"]
    patchel = context["patchel"]
    patchel_names = ("select ID, Name from EXTERNAL_OBJECT_DEFS where Sitename = '%s' and IsPatchel = 1" % site)
    statements = {
        "all-computers": [
            "select count(*) from COMPUTERS where IsDeleted = 0",
            "select c.ComputerID, n.ResultsText, c.LastReportTime from COMPUTERS c %s where c.IsDeleted = 0 "
            "order by n.ResultsText limit 100" % NAME_JOIN],
        "computer": [
            "select d.Name, r.ID, r.IsRelevant, r.LastBecameRelevant from PATCHELRESULTS r join (%s) d on d.ID = r.ID "
            "where r.ComputerID = %d and r.SiteID = 2" % (patchel_names, computer),
            "select SiteID, AnalysisID, PropertyID, IsFailure, ResultsText from QUESTIONRESULTS where ComputerID = %d"
            % computer,
            "select ActionID, State, StartTime, EndTime from ACTIONRESULTS where ComputerID = %d" % computer],
        "computer-counts": [
            "select r.ID, count(*) filter (where r.IsRelevant = 1), count(*) filter (where r.IsRelevant = 0) "
            "from PATCHELRESULTS r where r.SiteID = 2 and r.ID in (select ID from PATCHELRESULTS where "
            "ComputerID = %d and SiteID = 2) group by r.ID" % computer],
        "overview": [
            "select count(*) from COMPUTERS where IsDeleted = 0",
            "select count(*) from PATCHELRESULTS where SiteID = 2 and IsRelevant = 1",
            "select r.ID, count(*) filter (where r.IsRelevant = 1) as Affected, count(*) from PATCHELRESULTS r "
            "join (%s) s on s.ID = r.ID and s.Rank <= 2 where r.SiteID = 2 group by r.ID order by Affected desc "
            "limit 10" % severity_ranks(truth),
            "select m, count(*) from (select r.ComputerID, min(s.Rank) as m from PATCHELRESULTS r join (%s) s on "
            "s.ID = r.ID where r.SiteID = 2 and r.IsRelevant = 1 group by r.ComputerID) x group by m"
            % severity_ranks(truth)],
        "all-patchels": [
            "select count(*) from EXTERNAL_OBJECT_DEFS where Sitename = '%s' and IsPatchel = 1" % site,
            "with shown as (%s order by Name limit 100) select s.ID, s.Name, count(*) filter (where r.IsRelevant = 1), "
            "count(*) filter (where r.IsRelevant = 0) from shown s left join PATCHELRESULTS r on r.SiteID = 2 and "
            "r.ID = s.ID group by s.ID, s.Name order by s.Name" % patchel_names],
        "relevant-patchels": [
            "select d.Name, c.ID, c.Affected, c.Remediated from (select ID, count(*) filter (where IsRelevant = 1) as "
            "Affected, count(*) filter (where IsRelevant = 0) as Remediated from PATCHELRESULTS where SiteID = 2 "
            "group by ID) c join (%s) d on d.ID = c.ID where c.Affected > 0 order by d.Name limit 100"
            % patchel_names],
        "patchel": [
            "select count(*) filter (where IsRelevant = 1), count(*) filter (where IsRelevant = 0) from "
            "PATCHELRESULTS where SiteID = 2 and ID = %d" % patchel] + [
            "select c.ComputerID, n.ResultsText, c.LastReportTime, r.%s from PATCHELRESULTS r join COMPUTERS c on "
            "c.ComputerID = r.ComputerID %s where r.SiteID = 2 and r.ID = %d and r.IsRelevant = %d "
            "order by n.ResultsText limit 100" % (column, NAME_JOIN, patchel, flag)
            for column, flag in (("LastBecameRelevant", 1), ("LastBecameNonRelevant", 0))],
        "relevance-computer": [
            "select d.Name from PATCHELRESULTS r join (%s) d on d.ID = r.ID where r.ComputerID = %d and "
            "r.SiteID = 2 and r.IsRelevant = 1" % (patchel_names, computer)],
        "relevance-count": [
            "select count(*) from QUESTIONRESULTS where %s and ResultsText like '%%7' || chr(10)" % NAME_ROW],
        "issue-assessment": [
            "select r.ID, count(*) filter (where r.IsRelevant = 1), count(*) filter (where r.IsRelevant = 0), "
            "count(*) from PATCHELRESULTS r where r.SiteID = 2 and r.ID in (%s) group by r.ID" % chosen],
        "issue-compliance": [
            "select r.ID, case when r.IsRelevant = 0 then 0 when r.LastBecameRelevant is null then 4 when "
            "greatest(r.FirstBecameRelevant, r.LastBecameRelevant) > localtimestamp - interval '7 days' then 1 "
            "when greatest(r.FirstBecameRelevant, r.LastBecameRelevant) > localtimestamp - interval '30 days' "
            "then 2 else 3 end as Grouped, count(*) from PATCHELRESULTS r where r.SiteID = 2 and r.ID in (%s) "
            "group by 1, 2" % chosen,
            "select r.ID, c.ComputerID, n.ResultsText from PATCHELRESULTS r join COMPUTERS c on "
            "c.ComputerID = r.ComputerID %s where r.SiteID = 2 and r.ID in (%s) order by r.ID, r.IsRelevant, "
            "n.ResultsText limit 100" % (NAME_JOIN, chosen)],
        "patchel-progress": [
            "select r.ID, count(*) filter (where r.IsRelevant = 1), count(*) filter (where r.IsRelevant = 0 and "
            "r.FirstBecameRelevant is not null), count(*) filter (where r.FirstBecameRelevant is null), "
            "min(r.FirstBecameRelevant) from PATCHELRESULTS r where r.SiteID = 2 and r.ID in (%s) group by r.ID"
            % chosen],
        "patchel-history": [
            "select date_trunc('day', FirstBecameRelevant), count(*), count(*) filter (where LastBecameNonRelevant "
            "is not null) from PATCHELRESULTS where SiteID = 2 and ID in (%s) and FirstBecameRelevant is not null "
            "group by 1 order by 1" % chosen_list(context["history_patchels"])],
        "relevant-issue-history": [
            "select date_trunc('hour', Time), sum(RelevantPatchels) from HISTORICAL_PATCHEL_COUNTS group by 1 "
            "order by 1",
            "select date_trunc('hour', Time), avg(ComputerCount) from HISTORICAL_COMPUTER_COUNTS group by 1 "
            "order by 1"],
        "action-summary": [
            "select ID, Name from ACTION_DEFS order by ID limit 100"],
    }
    return statements.get(key)


# ---- the pages ----
class Page:
    def __init__(self, key, label, query, check, restricted=True, timed_restricted=False, relevance=False):
        self.key = key
        self.label = label
        self.query = query
        self.check = check
        self.restricted = restricted
        self.timed_restricted = timed_restricted
        self.relevance = relevance


def patchel_parameter(truth, patchel):
    # The chooser's values: the site's display name URL-encoded, "/", the ID.
    return "PatchelParam=" + urllib.parse.quote(urllib.parse.quote(truth.site.split("__")[0]) + "/%d" % patchel,
                                                safe="")


def navigation(truth, context):
    site = urllib.parse.quote(urllib.parse.quote(truth.site.split("__")[0]) + "/%d" % context["patchel"], safe="")
    chosen = "&".join(patchel_parameter(truth, p) for p in context["patchels"])
    history = "&".join(patchel_parameter(truth, p) for p in context["history_patchels"])
    relevance = "page=EvaluateRelevanceOnly&expr="
    return [
        Page("create-report", "Create Report", "page=CreateNewReport", check_text("Please choose a report type")),
        Page("overview", "Overview", "page=Main", check_overview, timed_restricted=True),
        Page("all-computers", "All Computers (first 100)", "page=CreateNewReport2&ReportType=sc", check_all_computers,
             timed_restricted=True),
        Page("computer", "one computer (its %d Patchels)" % len(truth.names),
             "page=SingleComputerReport&ComputerName=" + urllib.parse.quote("%s/%d" % (DATABASE_NAME,
                                                                                      context["computer"]), safe=""),
             check_single_computer, timed_restricted=True),
        Page("all-patchels", "All Patchels (first 100)", "page=CreateNewReport2&ReportType=tf", check_all_patchels,
             timed_restricted=True),
        Page("relevant-patchels", "Relevant Patchels (first 100)", "page=CreateNewReport2&ReportType=rf",
             check_relevant_patchels),
        Page("patchel", "one Patchel (its computers)", "page=SinglePatchelReport&PatchelID=" + site,
             check_single_patchel),
        Page("relevance-computer", "relevance: one computer's relevant Patchels by ID",
             relevance + urllib.parse.quote("names of relevant patchels of vnt computers whose (id of it = %d)"
                                            % context["computer"]), check_relevance_computer, relevance=True),
        Page("relevance-count", "relevance: count over every computer",
             relevance + urllib.parse.quote('number of vnt computers whose (name of it ends with "7")'),
             check_relevance_count, relevance=True),
        Page("issue-assessment", "Issue Assessment (%d Patchels)" % len(context["patchels"]),
             "page=VAReport&" + chosen, check_issue_assessment),
        Page("issue-compliance", "Issue Compliance (%d Patchels)" % len(context["patchels"]),
             "page=VCReport&firstDay=7&secondDay=30&" + chosen, check_issue_compliance),
        Page("patchel-progress", "Patchel Progress (%d Patchels)" % len(context["patchels"]),
             "page=PatchelProgressReport&" + chosen, check_patchel_progress),
        Page("patchel-history", "Patchel History (%d Patchels, by day)" % len(context["history_patchels"]),
             "page=SinglePatchelHistoryReport&GroupInterval=day&" + history, check_patchel_history),
        Page("relevant-issue-history", "Relevant Issue History (by hour)",
             "page=PatchelHistoryReport&ReportType=fh&GroupTime=hour", check_relevant_issue_history,
             restricted=False),
        Page("action-summary", "Action Summary", "page=ActionSummaryReport", check_action_summary),
        Page("reports", "Reports (stored reports)", "page=StoredReport", check_text("Report Management")),
    ]


# ---- the run ----
def run_checks(pages, url, cookies, truths, context, faults):
    """Reads every page for each user and checks it; gives the
    administrator's page bodies and the seconds each took."""
    bodies, seconds = {}, {}
    for page in pages:
        for user in ("admin", RESTRICTED_USER):
            if user != "admin" and not page.restricted:
                continue
            user_context = dict(context, computer=context["restricted computer"]) if user != "admin" else context
            query = page.query
            if user != "admin" and page.key in ("computer", "relevance-computer"):
                query = query.replace(str(context["computer"]), str(context["restricted computer"]))
            try:
                body, took = timed_fetch(url + "webreports?" + query, cookies[user])
            except OSError as error:
                faults.append("%s (%s): no answer: %s" % (page.label, user, error))
                continue
            try:
                found = page.check(body, truths[user], user_context)
            except (RuntimeError, ValueError, KeyError) as error:
                found = ["the page could not be read: %s" % error]
            if b"encountered the following error" in body or b"wr_errorbox" in body:
                found.append("the page shows an error: %s" % page_text(body)[:300])
            for fault in found:
                faults.append("%s (%s): %s" % (page.label, user, fault))
            print("checked %-52s %-7s %8s  %s" % (page.label, user, format_ms(took * 1000),
                                                  "ok" if not found else "%d faults" % len(found)), flush=True)
            if user == "admin":
                bodies[page.key] = body
                seconds[page.key] = took
    # A computer the restricted user may not see gives no relevance answer.
    hidden = context["hidden computer"]
    try:
        answer = fetch(url + "webreports?page=EvaluateRelevanceOnly&expr=" + urllib.parse.quote(
            "names of relevant patchels of vnt computers whose (id of it = %d)" % hidden), cookies[RESTRICTED_USER])
        if relevance_answers(answer):
            faults.append("relevance (%s): computer %d, which the user may not see, has answers"
                          % (RESTRICTED_USER, hidden))
    except RuntimeError:
        pass
    return bodies, seconds


def time_pages(pages, deployment, database, url, cookies, truth, context, bodies, seconds, nginx, arguments,
               watch):
    """wrk, pgbench and nginx for each page; gives the table's rows."""
    rows = []
    for page in pages:
        if page.key not in bodies:
            continue
        watch.raise_if_stopped()
        slow = seconds[page.key] >= SLOW_PAGE_SECONDS
        connections = arguments.slow_connections if slow else arguments.connections
        duration = arguments.seconds if not slow else max(arguments.seconds,
                                                          min(60, math.ceil(3 * seconds[page.key])))
        average = load_average()
        server_pid = deployment.process.pid
        ours = time_page(url + "webreports?" + page.query, connections, duration, cookies["admin"], slow, server_pid)
        restricted = None
        if page.timed_restricted:
            query = page.query.replace(str(context["computer"]), str(context["restricted computer"]))
            restricted = time_page(url + "webreports?" + query, connections, duration, cookies[RESTRICTED_USER],
                                   slow, server_pid)
        anchors = []
        for key in ([page.key, "computer-counts"] if page.key == "computer" else [page.key]):
            statements = sql_of(key, truth, context)
            if statements:
                anchors.append((key, run_pgbench(deployment, database, statements, connections, duration,
                                                 cpus_of("VNT_BENCH_DB_CPUS") or cpus_of("VNT_BENCH_SERVER_CPUS"))))
        static = run_wrk(nginx.url + page.key + (".xml" if page.relevance else ".html"), arguments.connections,
                         arguments.seconds)
        row = {"page": page, "connections": connections, "ours": ours, "restricted": restricted, "sql": anchors,
               "nginx": static, "bytes": len(bodies[page.key]), "load": average}
        rows.append(row)
        print_row(row)
    return rows


def print_row(row):
    ours = row["ours"]
    line = "%-52s %2d conns  ours p50 %-9s %-9s %s CPU/answer" % (
        row["page"].label, row["connections"], format_ms(ours["p50"]), format_rate(ours["rate"]),
        format_ms(ours.get("cpu")))
    if ours["errors"] or ours["timeouts"]:
        line += " (%d failed, %d timed out)" % (ours["errors"], ours["timeouts"])
    for key, anchor in row["sql"]:
        line += " | SQL%s p50 %-9s %-9s" % (" with the counts" if key == "computer-counts" else "",
                                             format_ms(anchor["p50"]), format_rate(anchor["rate"]))
    line += " | nginx p50 %-8s %-9s | %d bytes, load %s" % (format_ms(row["nginx"]["p50"]),
                                                            format_rate(row["nginx"]["rate"]), row["bytes"],
                                                            row["load"].split()[0])
    if row["restricted"]:
        line += " | restricted p50 %s %s %s CPU/answer" % (format_ms(row["restricted"]["p50"]),
                                                          format_rate(row["restricted"]["rate"]),
                                                          format_ms(row["restricted"].get("cpu")))
    print(line, flush=True)


def print_table(rows, arguments, figures):
    print("\n| page | ours p50 (req/s), server CPU an answer | PostgreSQL, same rows, p50 (req/s) "
          "| nginx, page as a file, p50 (req/s) | restricted user p50 (req/s) |")
    print("|---|---|---|---|---|")
    for row in rows:
        connections = "" if row["connections"] == arguments.connections else \
            ", %d connections" % row["connections"]
        if row["ours"].get("own client"):
            connections += " (own client)"
        sql = "; ".join("%s%s (%s)" % ("with the counts: " if key == "computer-counts" else "",
                                       format_ms(anchor["p50"]), format_rate(anchor["rate"]))
                        for key, anchor in row["sql"]) or "-"
        restricted = "%s (%s)" % (format_ms(row["restricted"]["p50"]), format_rate(row["restricted"]["rate"])) \
            if row["restricted"] else "-"
        print("| %s%s | %s (%s), %s CPU | %s | %s (%s) | %s |" % (
            row["page"].label, connections, format_ms(row["ours"]["p50"]), format_rate(row["ours"]["rate"]),
            format_ms(row["ours"].get("cpu")), sql,
            format_ms(row["nginx"]["p50"]), format_rate(row["nginx"]["rate"]), restricted))
    print("\n" + "\n".join(figures), flush=True)


# ---- refresh ----
class Watcher(threading.Thread):
    """Asks for one page again and again, classifying each answer."""

    def __init__(self, url, cookie, classify):
        super().__init__(daemon=True)
        self.url, self.cookie, self.classify = url, cookie, classify
        self.answers = []  # (ended, seconds, state, detail, began)
        self.stopping = threading.Event()

    def run(self):
        while not self.stopping.is_set():
            began = time.monotonic()
            try:
                body = fetch(self.url, self.cookie)
                state, detail = self.classify(body)
            except OSError as error:
                state, detail = "error", str(error)
            self.answers.append((time.monotonic(), time.monotonic() - began, state, detail, began))

    def settled(self, state, count=3):
        last = self.answers[-count:]
        return len(last) == count and all(answer[2] == state for answer in last)


def patchel_state(rows_of, generations):
    """Classifies an answer by the counts it shows of the flipped Patchels:
    all as before, all as after, or anything else (then the detail says
    which Patchels showed which)."""
    def classify(body):
        shown = rows_of(body)
        for name, counts in generations.items():
            if shown == counts:
                return name, ""
        by_state = {}
        for patchel in sorted(set(shown) | set(generations["old"])):
            state = next((name for name, counts in generations.items() if shown.get(patchel) == counts[patchel]),
                         "neither %s" % (shown.get(patchel, "missing"),))
            by_state.setdefault(state, []).append(patchel)
        return "mixed", "; ".join("Patchels %s %s" % (", ".join(map(str, patchels)), state)
                                  for state, patchels in by_state.items())
    return classify


def refresh_round(url, cookies, truth, flipped, deployment, database, label, watch, before_request=None):
    """Flips the results of the Patchels by SQL, asks for a refresh and
    watches two pages until both show the new counts; prints what the
    answers showed meanwhile. before_request, when given, is called just
    before the refresh is asked for and gives a text for the line."""
    before = {p: truth.counts[p] for p in flipped}
    after = {p: (remediated, affected) for p, (affected, remediated) in before.items()}
    generations = {"old": before, "new": after}

    def list_rows(body):
        return {int(cells[2]): (int(cells[3]), int(cells[4])) for _, cells in table_rows(body)
                if len(cells) > 4 and cells[2].isdigit() and int(cells[2]) in before}

    def single_rows(body):
        counts = found_counts(body, "computers")[:2]
        return {flipped[0]: tuple(counts)} if len(counts) == 2 else {}

    pages = [(url + "webreports?page=CreateNewReport2&ReportType=tf", patchel_state(list_rows, generations)),
             (url + "webreports?page=SinglePatchelReport&PatchelID=" + urllib.parse.quote(
                 urllib.parse.quote(truth.site.split("__")[0]) + "/%d" % flipped[0], safe=""),
              patchel_state(single_rows, {k: {flipped[0]: v[flipped[0]]} for k, v in generations.items()}))]
    watchers = [Watcher(page_url, cookies["admin"], classify) for page_url, classify in pages for _ in range(2)]
    for watcher in watchers:
        watcher.start()
    try:
        time.sleep(2)
        began = time.monotonic()
        deployment.sql("update PATCHELRESULTS set IsRelevant = 1 - IsRelevant where SiteID = 2 and ID in (%s)"
                       % chosen_list(flipped), database=database)
        updated = time.monotonic()
        note = before_request() if before_request else ""
        fetch(url + "webreports?page=Settings&msg=refreshNow", cookies["admin"])
        asked = time.monotonic()
        deadline = asked + REFRESH_TIMEOUT
        while time.monotonic() < deadline and not all(w.settled("new") for w in watchers):
            watch.raise_if_stopped()
            time.sleep(0.2)
    finally:
        for watcher in watchers:
            watcher.stopping.set()
        for watcher in watchers:
            watcher.join()
    truth.reload()
    answers = [answer for w in watchers for answer in w.answers]
    during = [answer for answer in answers if answer[0] >= asked]
    first_new = min((answer[0] for answer in during if answer[2] == "new"), default=None)
    states = {}
    for answer in during:
        states[answer[2]] = states.get(answer[2], 0) + 1
    # The last answer asked for that did not show the new counts.
    last_old = max((answer[4] for answer in during if answer[2] != "new"), default=asked)
    faults = []
    for answer in during:
        if answer[2] not in ("old", "new"):
            faults.append("refresh (%s): an answer asked for %.1f s and given %.1f s after the request showed %s: %s"
                          % (label, answer[4] - asked, answer[0] - asked, answer[2], answer[3]))
    if first_new is None:
        faults.append("refresh (%s): no page showed the new counts within %d s" % (label, REFRESH_TIMEOUT))
    latencies = sorted(answer[1] for answer in during)
    print("refresh (%s): %d results changed by SQL in %.1f s%s; the pages showed the new counts %s after the "
          "request, every page asked for from %.1f s on; %d answers meanwhile (%s), p50 %s"
          % (label, sum(sum(c) for c in before.values()), updated - began, note,
             "%.1f s" % (first_new - asked) if first_new else "never", last_old - asked, len(during),
             ", ".join("%d %s" % (n, s) for s, n in sorted(states.items())),
             format_ms(latencies[len(latencies) // 2] * 1000) if latencies else "-"), flush=True)
    return faults, (first_new - asked if first_new else None)


# ---- the session cache file ----
def cache_writes(deployment):
    """The session cache file's write under way: the temporary files beside
    the cache files in the private data folder."""
    folder = os.path.join(deployment.root, "private")
    return [name for name in os.listdir(folder) if os.path.isfile(os.path.join(folder, name))
            and not (name.startswith("WebReportsSessionCache_") and name.endswith(".dat"))]


def wait_for_cache_write(deployment, watch, timeout=600):
    """Waits until a write of the cache file is under way; gives the time
    it was first seen."""
    deadline = time.monotonic() + timeout
    while not cache_writes(deployment):
        watch.raise_if_stopped()
        if time.monotonic() > deadline:
            raise RuntimeError("no write of the session cache file began within %d s" % timeout)
        time.sleep(0.01)
    return time.monotonic()


def timed_cache_write(deployment, watch):
    """The seconds of one whole write of the cache file, from its temporary
    file's first sight (a write that was under way already is let end
    first), and the file's size."""
    wait_for_cache_write(deployment, watch)
    while cache_writes(deployment):
        time.sleep(0.01)
    began = wait_for_cache_write(deployment, watch)
    while cache_writes(deployment):
        watch.raise_if_stopped()
        time.sleep(0.01)
    took = time.monotonic() - began
    path = os.path.join(deployment.root, "private", "WebReportsSessionCache_%s.dat" % DATABASE_NAME)
    return took, os.path.getsize(path) if os.path.exists(path) else 0


def refresh_during_cache_write(server, url, cookies, truth, flipped, figures):
    """Refreshes asked for while the session cache file is written: the
    writes made due one after the other for the rounds (CacheWritePeriod 0,
    read by the server at its next request), one write timed alone, then
    the two rounds with the refresh asked for once a write is under way."""
    deployment = server.deployment
    deployment.registry(AGGREGATE_KEY, "CacheWritePeriod", "0")
    fetch(url + "webreports?page=RefreshStoreOnly", cookies["admin"])
    try:
        write_seconds, size = timed_cache_write(deployment, server.watch)
        print("session cache file: one write of %.1f MB took %.1f s" % (size / 1e6, write_seconds), flush=True)

        def during_a_write():
            wait_for_cache_write(deployment, server.watch)
            return ", asked for while a cache file write was under way"

        faults = []
        for label in ("flipped", "flipped back"):
            found, took = refresh_round(url, cookies, truth, flipped, deployment, server.database,
                                        label + " during a cache file write", server.watch, during_a_write)
            faults += found
            figures.append("refresh (%s) asked for during a cache file write (%d Patchels' results; one write of "
                           "%.1f MB takes %.1f s): %s until the pages showed the new counts"
                           % (label, len(flipped), size / 1e6, write_seconds,
                              "%.1f s" % took if took is not None else "never"))
        return faults
    finally:
        deployment.registry(AGGREGATE_KEY, "CacheWritePeriod", "24")
        fetch(url + "webreports?page=RefreshStoreOnly", cookies["admin"])


def main():
    parser = argparse.ArgumentParser()
    add_arguments(parser)
    parser.add_argument("--slow-connections", type=int, default=2)
    parser.add_argument("--pages", help="the keys of the pages to time (all when not given)")
    parser.add_argument("--no-refresh", action="store_true", help="leave out the refresh rounds")
    arguments = parser.parse_args()

    faults = []
    nginx = None
    with BenchServer(arguments) as server:
        try:
            url, cookies, truths = server.url, server.cookies, server.truths
            context = {
                "computer": 1000 + arguments.computers // 2, "restricted computer": 1000,
                "hidden computer": 1001, "patchel": min(truths["admin"].names),
                "patchels": sorted(truths["admin"].names)[:CHOSEN_PATCHELS],
                "history_patchels": sorted(truths["admin"].names)[:2]}
            pages = navigation(truths["admin"], context)
            bodies, seconds = run_checks(pages, url, cookies, truths, context, faults)
            for fault in faults:
                print("FAULT " + fault, flush=True)
            chosen = [page for page in pages if not arguments.pages or page.key in arguments.pages.split(",")]
            nginx = Nginx({page.key + (".xml" if page.relevance else ".html"): bodies[page.key]
                           for page in chosen if page.key in bodies})
            print("timing: %d connections (%d for pages of a second or more), %d s each; %s"
                  % (arguments.connections, arguments.slow_connections, arguments.seconds, conditions()), flush=True)
            rows = time_pages(chosen, server.deployment, server.database, url, cookies, truths["admin"], context,
                              bodies, seconds, nginx, arguments, server.watch)
            figures = server.figures()
            if not arguments.no_refresh:
                table_page = fetch(url + "webreports?page=CreateNewReport2&ReportType=tf", cookies["admin"])
                flipped = [int(cells[2]) for _, cells in table_rows(table_page) if len(cells) > 2
                           and cells[2].isdigit()][:CHOSEN_PATCHELS]
                for label in ("flipped", "flipped back"):
                    found, took = refresh_round(url, cookies, truths["admin"], flipped, server.deployment,
                                                server.database, label, server.watch)
                    faults += found
                    figures.append("refresh (%s, %d Patchels' results): %s until the pages showed the new counts"
                                   % (label, len(flipped), "%.1f s" % took if took is not None else "never"))
                faults += refresh_during_cache_write(server, url, cookies, truths["admin"], flipped, figures)
                # The space of the rows the rounds rewrote is free for the next run.
                server.deployment.sql("vacuum analyze PATCHELRESULTS", database=server.database)
            figures.append("memory at the end: the server %d MB resident (peak %d MB)" % (
                process_memory_kb(server.deployment.process.pid, "VmRSS") // 1024,
                process_memory_kb(server.deployment.process.pid, "VmHWM") // 1024))
            figures.append("conditions at the end: " + conditions())
            print_table(rows, arguments, figures)
        finally:
            if nginx is not None:
                nginx.stop()
    if faults:
        print("\n%d faults:" % len(faults))
        for fault in faults:
            print("FAULT " + fault)
        sys.exit(1)


if __name__ == "__main__":
    main()
