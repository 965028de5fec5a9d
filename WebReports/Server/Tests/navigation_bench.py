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
3. figures: each page with wrk (16 connections, 2 for a page that takes a
   second or more), p50 and requests/s, beside pgbench running the SQL that
   reads the page's rows with as many clients (PATCHELRESULTS indexed by
   Patchel and, through its primary key, by computer) and beside nginx
   serving the page saved as a file; a few pages again for the restricted
   user;
4. refresh: the results of the first ten Patchels of All Patchels flipped by
   SQL, a refresh asked for, and pages asked for meanwhile until they show
   the new counts; every answer must show the old counts or the new ones,
   for all ten Patchels alike, never a mixture; then the same back.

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
import re
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_deployment  # noqa: E402
from bench_support import (MachineWatch, Nginx, conditions, cpus_of, create_restricted_user,  # noqa: E402
                           fetch, format_ms, format_rate, found_counts, kill_process, load_average,
                           log_in_first_administrator, page_text, pin_server, process_memory_kb,
                           relevance_answers, run_pgbench, run_wrk, section_rows, table_rows, timed_fetch)
from webreports_deployment import Deployment  # noqa: E402

DATABASE_NAME = "Main"
RESTRICTED_USER = "relays"
RESTRICTING_PROPERTY = "VNT Relay Service Installed"
# The generated reports' reserved rows (ReportIngest/Testing): the computer
# name is analysis 1, the relay flag analysis 3, of the action site.
NAME_ROW = "SiteID = 1 and AnalysisID = 1 and PropertyID = 1"
RELAY_ROW = "SiteID = 1 and AnalysisID = 3 and PropertyID = 1"
CHOSEN_PATCHELS = 10
SLOW_PAGE_SECONDS = 1.0
REFRESH_TIMEOUT = 1800


class Truth:
    """What the database holds for the computers one user may see, by SQL."""

    def __init__(self, deployment, database, restricted):
        self.deployment = deployment
        self.database = database
        self.restricted = restricted
        self.visible = "select ComputerID from COMPUTERS where IsDeleted = 0"
        if restricted:
            self.visible += " and ComputerID in (select ComputerID from QUESTIONRESULTS where %s and " \
                            "ResultsText = 'Yes' || chr(10))" % RELAY_ROW
        self.site = self.value("select SiteName from SITENAMEMAP where SiteID = 2")
        self.reload()

    def value(self, statement):
        return self.deployment.sql(statement, database=self.database)

    def rows(self, statement):
        return [line.split("\t") for line in self.value(statement).splitlines() if line]

    def reload(self):
        """Reads the counts again (after the rows changed)."""
        self.computers = int(self.value("select count(*) from (%s) v" % self.visible))
        self.names = {int(i): name for i, name in self.rows(
            "select ID, Name from EXTERNAL_OBJECT_DEFS where Sitename = '%s' and IsPatchel = 1" % self.site)}
        self.ids = {name: i for i, name in self.names.items()}
        self.severity = {int(i): severity for i, severity in self.rows(
            "select ID, substring(convert_from(Fields, 'UTF8') from "
            "'<Name>Source Severity</Name><Number>0</Number><Contents>([^<]*)</Contents>') "
            "from EXTERNAL_OBJECT_DEFS where Sitename = '%s' and IsPatchel = 1" % self.site)}
        self.counts = {i: (0, 0) for i in self.names}
        for i, affected, total in self.rows(
                "select ID, sum(IsRelevant), count(*) from PATCHELRESULTS where SiteID = 2 and ComputerID in (%s) "
                "group by ID" % self.visible):
            self.counts[int(i)] = (int(affected), int(total) - int(affected))
        self.relevant_results = sum(affected for affected, _ in self.counts.values())

    def is_visible(self, computer):
        return self.value("select count(*) from (%s) v where ComputerID = %d" % (self.visible, computer)) == "1"

    def computer_patchels(self, computer):
        """The computer's relevant and remediated Patchel IDs."""
        relevant, remediated = set(), set()
        if not self.is_visible(computer):
            return relevant, remediated
        for i, flag in self.rows("select ID, IsRelevant from PATCHELRESULTS where SiteID = 2 and ComputerID = %d"
                                 % computer):
            (relevant if flag == "1" else remediated).add(int(i))
        return relevant, remediated

    def names_of_computers(self, computers):
        if not computers:
            return {}
        return {int(c): name.rstrip("\n").replace("\\n", "") for c, name in self.rows(
            "select ComputerID, ResultsText from QUESTIONRESULTS where %s and ComputerID in (%s)"
            % (NAME_ROW, ",".join(str(c) for c in computers)))}

    def visible_of(self, computers):
        if not computers:
            return set()
        return {int(c) for (c,) in self.rows("select ComputerID from (%s) v where ComputerID in (%s)"
                                             % (self.visible, ",".join(str(c) for c in computers)))}

    def patchel_computers(self, patchel, relevant):
        return {int(c) for (c,) in self.rows(
            "select ComputerID from PATCHELRESULTS where SiteID = 2 and ID = %d and IsRelevant = %d and "
            "ComputerID in (%s)" % (patchel, 1 if relevant else 0, self.visible))}

    def names_ending_in(self, digit):
        return int(self.value("select count(*) from QUESTIONRESULTS where %s and ResultsText like '%%%s' || chr(10) "
                              "and ComputerID in (%s)" % (NAME_ROW, digit, self.visible)))

    def top_issues(self):
        """The affected counts of the ten Critical or Important Patchels
        that affect the most computers, highest first."""
        severe = [self.counts[i][0] for i, severity in self.severity.items()
                  if severity in ("Critical", "Important") and self.counts[i][0] > 0]
        return sorted(severe, reverse=True)[:10]


def share(remediated, affected):
    total = remediated + affected
    return remediated * 100.0 / total if total else 0.0


def close(shown, expected, places):
    return abs(float(shown) - expected) <= 0.5 * 10 ** -places + 1e-9


# ---- the checks of each page: lists of faults ----
def check_count(faults, what, shown, expected):
    if shown != expected:
        faults.append("%s: the page shows %s, the database holds %s" % (what, shown, expected))


def check_patchel_rows(faults, rows, truth, what):
    """Rows whose first cells are name, site, ID, affected, remediated."""
    for cells in rows:
        if len(cells) < 5 or not cells[2].isdigit():
            continue
        patchel = int(cells[2])
        expected = truth.counts.get(patchel)
        if expected is None:
            faults.append("%s: Patchel %d is not in the database" % (what, patchel))
        elif (int(cells[3]), int(cells[4])) != expected:
            faults.append("%s: %s shows %s affected and %s remediated, the database %d and %d"
                          % (what, cells[0], cells[3], cells[4], expected[0], expected[1]))


def check_all_computers(page, truth, context):
    faults = []
    check_count(faults, "computers found", found_counts(page, "computers")[:1], [truth.computers])
    rows = [cells for _, cells in table_rows(page) if len(cells) >= 2 and cells[1].isdigit()]
    check_count(faults, "rows on the first page", len(rows), min(100, truth.computers))
    shown = {int(cells[1]): cells[0] for cells in rows}
    names = truth.names_of_computers(list(shown))
    hidden = set(shown) - truth.visible_of(list(shown))
    if hidden:
        faults.append("computers shown that the user may not see: %s" % sorted(hidden)[:10])
    wrong = [c for c, name in shown.items() if names.get(c) != name]
    if wrong:
        faults.append("computers shown under another name: %s" % ["%d %s/%s" % (c, shown[c], names.get(c))
                                                                   for c in wrong[:5]])
    return faults


def check_single_computer(page, truth, context):
    faults = []
    relevant, remediated = truth.computer_patchels(context["computer"])
    check_count(faults, "relevant and remediated Patchels found", found_counts(page, "Patchels")[:2],
                [len(relevant), len(remediated)])
    for heading, expected in (("Relevant Patchels", relevant), ("Remediated Patchels", remediated)):
        rows = section_rows(page, heading)
        ids = {int(cells[2]) for cells in rows if len(cells) > 2 and cells[2].isdigit()}
        if not ids <= expected:
            faults.append("%s: Patchels listed that are not: %s" % (heading, sorted(ids - expected)[:10]))
        check_patchel_rows(faults, rows, truth, heading)
    return faults


def check_overview(page, truth, context):
    faults = []
    text = page_text(page)
    for label, expected in (("Computers Total", "%d Computers Total" % truth.computers),
                            ("Total Number Of Computers", "Total Number Of Computers: %d" % truth.computers),
                            ("Total Number Of Patchels", "Total Number Of Patchels: %d" % len(truth.names))):
        if expected not in text:
            found = re.search(r"(\d+) Computers Total" if label == "Computers Total" else label + r": (\d+)", text)
            faults.append("%s: the page shows %s, the database holds %s" % (
                label, found.group(1) if found else "nothing", expected))
    average = re.search(r"Relevant Patchels Per Computer \(average\): ([\d.]+)", text)
    expected = truth.relevant_results / truth.computers if truth.computers else 0
    if not average or not close(average.group(1), expected, 2):
        faults.append("Relevant Patchels Per Computer: the page shows %s, the database holds %.2f"
                      % (average.group(1) if average else "nothing", expected))
    top = re.findall(r"\d+\. (.+?) (Critical|Important) (\d+) ([\d.]+)%", text)
    check_count(faults, "top issues' affected counts", [int(row[2]) for row in top], truth.top_issues())
    for name, severity, affected, completion in top:
        patchel = truth.ids.get(name)
        if patchel is None:
            faults.append("top issue %s is not in the database" % name)
            continue
        a, r = truth.counts[patchel]
        if int(affected) != a or not close(completion, share(r, a), 2):
            faults.append("top issue %s: %s affected, %s%% done; the database %d and %.2f%%"
                          % (name, affected, completion, a, share(r, a)))
        if truth.severity.get(patchel) != severity:
            faults.append("top issue %s shown as %s, the database says %s" % (name, severity,
                                                                               truth.severity.get(patchel)))
    return faults


def check_all_patchels(page, truth, context):
    faults = []
    check_count(faults, "Patchels found", found_counts(page, "Patchels")[:1], [len(truth.names)])
    rows = [cells for _, cells in table_rows(page)]
    check_count(faults, "rows on the first page", len(rows), min(100, len(truth.names)))
    check_patchel_rows(faults, rows, truth, "All Patchels")
    return faults


def check_relevant_patchels(page, truth, context):
    faults = []
    relevant = [i for i, (affected, _) in truth.counts.items() if affected > 0]
    check_count(faults, "relevant Patchels found", found_counts(page, "Patchels")[:1], [len(relevant)])
    check_patchel_rows(faults, [cells for _, cells in table_rows(page)], truth, "Relevant Patchels")
    return faults


def check_single_patchel(page, truth, context):
    faults = []
    patchel = context["patchel"]
    affected, remediated = truth.counts[patchel]
    check_count(faults, "affected and remediated computers found", found_counts(page, "computers")[:2],
                [affected, remediated])
    for heading, relevant in (("Affected Computers", True), ("Remediated Computers", False)):
        rows = section_rows(page, heading)
        ids = {int(cells[1]) for cells in rows if len(cells) > 1 and cells[1].isdigit()}
        wrong = ids - truth.patchel_computers(patchel, relevant)
        if wrong:
            faults.append("%s: computers listed that are not: %s" % (heading, sorted(wrong)[:10]))
    done = re.search(r"([\d.]+)% \[ \? \] Affected Computers", page_text(page))
    if not done or not close(done.group(1), share(remediated, affected), 2):
        faults.append("share remediated: the page shows %s%%, the database %.2f%%"
                      % (done.group(1) if done else "nothing", share(remediated, affected)))
    return faults


def check_relevance_computer(answer, truth, context):
    relevant, _ = truth.computer_patchels(context["computer"])
    expected = sorted(truth.names[i] for i in relevant)
    shown = sorted(relevance_answers(answer))
    if shown != expected:
        return ["relevant Patchels of computer %d: %d answers (%s...), the database %d (%s...)"
                % (context["computer"], len(shown), shown[:3], len(expected), expected[:3])]
    return []


def check_relevance_count(answer, truth, context):
    shown = relevance_answers(answer)
    expected = truth.names_ending_in(7)
    return [] if shown == [str(expected)] else ["computers whose names end in 7: the answer %s, the database %d"
                                                 % (shown, expected)]


def check_issue_assessment(page, truth, context):
    faults = []
    shown = {name: (int(a), int(r), int(t), int(p)) for name, a, r, t, p in
             re.findall(r"(Patchel \d+) (\d+) (\d+) (\d+) (\d+)%", page_text(page))}
    for patchel in context["patchels"]:
        a, r = truth.counts[patchel]
        name = truth.names[patchel]
        if a + r == 0:
            continue
        row = shown.get(name)
        percent = share(r, a)
        if row is None or row[:3] != (a, r, a + r) or row[3] not in (math.floor(percent), round(percent)):
            faults.append("%s: the page shows %s (affected, remediated, total, percent), the database %s"
                          % (name, row, (a, r, a + r, "%.1f" % percent)))
    return faults


def check_issue_compliance(page, truth, context):
    faults = []
    results = sum(sum(truth.counts[p]) for p in context["patchels"])
    check_count(faults, "issues found", found_counts(page, "issues")[:1], [results])
    shown = {int(i): (int(total), deployed) for _, i, total, deployed in
             re.findall(r"(Patchel \d+) %s (\d+) (\d+) ([\d.]+)%%" % re.escape(truth.site.split("__")[0]),
                        page_text(page))}
    if not set(shown) & set(context["patchels"]):
        faults.append("none of the chosen Patchels is shown")
    # The page shows the issues a page at a time: the Patchels of its first
    # page only.
    for patchel in context["patchels"]:
        a, r = truth.counts[patchel]
        row = shown.get(patchel)
        if row is not None and (row[0] != a + r or not close(row[1], share(r, a), 2)):
            faults.append("Patchel %d: the page shows %s (computers, deployed), the database %d, %.2f%%"
                          % (patchel, row, a + r, share(r, a)))
    return faults


def check_patchel_progress(page, truth, context):
    faults = []
    shown = {name: (int(total), done) for name, total, done in
             re.findall(r"(Patchel \d+) (\d+) Computers Total\. ([\d.]+)%", page_text(page))}
    for patchel in context["patchels"]:
        a, r = truth.counts[patchel]
        row = shown.get(truth.names[patchel])
        if a + r and (row is None or row[0] != a + r or not close(row[1], share(r, a), 2)):
            faults.append("%s: the page shows %s (computers, done), the database %d, %.2f%%"
                          % (truth.names[patchel], row, a + r, share(r, a)))
    return faults


def check_patchel_history(page, truth, context):
    rows = [cells for _, cells in table_rows(page) if cells and cells[0].isdigit()]
    expected = sum(truth.counts[p][0] for p in context["history_patchels"])
    if not rows or int(rows[-1][0]) != expected:
        return ["affected computers at the last data point: the page shows %s, the database %d"
                % (rows[-1][0] if rows else "nothing", expected)]
    return []


def check_relevant_issue_history(page, truth, context):
    rows = [cells for _, cells in table_rows(page) if len(cells) > 1 and cells[0].isdigit()]
    stored = truth.rows("select p.Total, c.ComputerCount from (select Time, sum(RelevantPatchels) as Total from "
                        "HISTORICAL_PATCHEL_COUNTS group by Time order by Time desc limit 1) p join "
                        "HISTORICAL_COMPUTER_COUNTS c on c.Time = p.Time")
    shown = rows[-1][:2] if rows else None
    if not stored or shown != stored[0]:
        return ["last data point (relevant issues, computers): the page shows %s, the stored counts %s"
                % (shown, stored[0] if stored else "none")]
    return []


def check_action_summary(page, truth, context):
    faults = []
    expected = int(truth.value("select count(*) from ACTION_DEFS"))
    check_count(faults, "actions found", found_counts(page, "actions")[:1], [expected])
    return faults


def check_text(*expected):
    def check(page, truth, context):
        text = page_text(page)
        return ["the page does not say %r" % phrase for phrase in expected if phrase not in text]
    return check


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
def wait_for_load(deployment, url, cookie, truth, watch, started, timeout=3600):
    """Waits until every database is loaded and the pages show what the
    database holds (All Computers every computer, All Patchels the first
    Patchels' counts); gives the seconds from the start."""
    computers = url + "webreports?page=CreateNewReport2&ReportType=sc"
    patchels = url + "webreports?page=CreateNewReport2&ReportType=tf"
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        watch.raise_if_stopped()
        if not deployment.alive():
            raise RuntimeError("the server ended while loading")
        try:
            if fetch(url + "webreports?page=RefreshStoreOnly", cookie).strip().endswith(b"1") and \
                    not check_all_computers(fetch(computers, cookie), truth, {}) and \
                    not check_all_patchels(fetch(patchels, cookie), truth, {}):
                return time.monotonic() - started
        except OSError:
            pass
        time.sleep(2)
    raise RuntimeError("the pages did not show the database's counts within %d s" % timeout)


def memory_figures(deployment, database, before_kb, truth_results):
    after_kb = process_memory_kb(deployment.process.pid, "VmRSS")
    peak_kb = process_memory_kb(deployment.process.pid, "VmHWM")
    total, heap, rows = deployment.sql("select pg_total_relation_size('patchelresults'), "
                                       "pg_relation_size('patchelresults'), count(*) from PATCHELRESULTS",
                                       database=database).split("\t")
    rows = int(rows)
    print("memory: the server %d MB before the load, %d MB after (peak %d MB): %.0f bytes a result over %s "
          "results; PostgreSQL %.0f bytes a row with its indexes (%d MB), %.0f in the table alone"
          % (before_kb // 1024, after_kb // 1024, peak_kb // 1024, (after_kb - before_kb) * 1024.0 / rows,
             "{:,}".format(rows), int(total) / rows, int(total) // (1024 * 1024), int(heap) / rows), flush=True)
    return {"before": before_kb, "after": after_kb, "peak": peak_kb, "rows": rows,
            "server": (after_kb - before_kb) * 1024.0 / rows, "postgres": int(total) / rows,
            "heap": int(heap) / rows}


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
        ours = run_wrk(url + "webreports?" + page.query, connections, duration, cookies["admin"])
        restricted = None
        if page.timed_restricted:
            query = page.query.replace(str(context["computer"]), str(context["restricted computer"]))
            restricted = run_wrk(url + "webreports?" + query, connections, duration, cookies[RESTRICTED_USER])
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
    line = "%-52s %2d conns  ours p50 %-9s %-9s" % (row["page"].label, row["connections"], format_ms(ours["p50"]),
                                                     format_rate(ours["rate"]))
    if ours["errors"] or ours["timeouts"]:
        line += " (%d failed, %d timed out)" % (ours["errors"], ours["timeouts"])
    for key, anchor in row["sql"]:
        line += " | SQL%s p50 %-9s %-9s" % (" with the counts" if key == "computer-counts" else "",
                                             format_ms(anchor["p50"]), format_rate(anchor["rate"]))
    line += " | nginx p50 %-8s %-9s | %d bytes, load %s" % (format_ms(row["nginx"]["p50"]),
                                                            format_rate(row["nginx"]["rate"]), row["bytes"],
                                                            row["load"].split()[0])
    if row["restricted"]:
        line += " | restricted p50 %s %s" % (format_ms(row["restricted"]["p50"]),
                                             format_rate(row["restricted"]["rate"]))
    print(line, flush=True)


def print_table(rows, arguments, figures):
    print("\n| page | ours p50 (req/s) | PostgreSQL, same rows, p50 (req/s) | nginx, page as a file, p50 (req/s) "
          "| restricted user p50 (req/s) |")
    print("|---|---|---|---|---|")
    for row in rows:
        connections = "" if row["connections"] == arguments.connections else \
            ", %d connections" % row["connections"]
        sql = "; ".join("%s%s (%s)" % ("with the counts: " if key == "computer-counts" else "",
                                       format_ms(anchor["p50"]), format_rate(anchor["rate"]))
                        for key, anchor in row["sql"]) or "-"
        restricted = "%s (%s)" % (format_ms(row["restricted"]["p50"]), format_rate(row["restricted"]["rate"])) \
            if row["restricted"] else "-"
        print("| %s%s | %s (%s) | %s | %s (%s) | %s |" % (
            row["page"].label, connections, format_ms(row["ours"]["p50"]), format_rate(row["ours"]["rate"]), sql,
            format_ms(row["nginx"]["p50"]), format_rate(row["nginx"]["rate"]), restricted))
    print("\n" + "\n".join(figures), flush=True)


# ---- refresh ----
class Watcher(threading.Thread):
    """Asks for one page again and again, classifying each answer."""

    def __init__(self, url, cookie, classify):
        super().__init__(daemon=True)
        self.url, self.cookie, self.classify = url, cookie, classify
        self.answers = []  # (ended, seconds, state, detail)
        self.stopping = threading.Event()

    def run(self):
        while not self.stopping.is_set():
            began = time.monotonic()
            try:
                body = fetch(self.url, self.cookie)
                state, detail = self.classify(body)
            except OSError as error:
                state, detail = "error", str(error)
            self.answers.append((time.monotonic(), time.monotonic() - began, state, detail))

    def settled(self, state, count=3):
        last = self.answers[-count:]
        return len(last) == count and all(answer[2] == state for answer in last)


def patchel_state(rows_of, generations):
    """Classifies an answer by the counts it shows of the flipped Patchels:
    all as before, all as after, or anything else."""
    def classify(body):
        shown = rows_of(body)
        for name, counts in generations.items():
            if shown == counts:
                return name, ""
        return "mixed", str(sorted(shown.items())[:4])
    return classify


def refresh_round(url, cookies, truth, flipped, deployment, database, label, watch):
    """Flips the results of the Patchels by SQL, asks for a refresh and
    watches two pages until both show the new counts; prints what the
    answers showed meanwhile."""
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
    last_old = max((answer[0] for answer in during if answer[2] != "new"), default=asked)
    faults = []
    for answer in during:
        if answer[2] not in ("old", "new"):
            faults.append("refresh (%s): an answer %.1f s after the request showed %s %s"
                          % (label, answer[0] - asked, answer[2], answer[3]))
    if first_new is None:
        faults.append("refresh (%s): no page showed the new counts within %d s" % (label, REFRESH_TIMEOUT))
    latencies = sorted(answer[1] for answer in during)
    print("refresh (%s): %d results changed by SQL in %.1f s; the pages showed the new counts %s after the "
          "request, every page from %.1f s on; %d answers meanwhile (%s), p50 %s"
          % (label, sum(sum(c) for c in before.values()), updated - began,
             "%.1f s" % (first_new - asked) if first_new else "never", last_old - asked, len(during),
             ", ".join("%d %s" % (n, s) for s, n in sorted(states.items())),
             format_ms(latencies[len(latencies) // 2] * 1000) if latencies else "-"), flush=True)
    return faults, (first_new - asked if first_new else None)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--computers", type=int, default=10000)
    parser.add_argument("--patchels", type=int, default=1000)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--connections", type=int, default=16)
    parser.add_argument("--slow-connections", type=int, default=2)
    parser.add_argument("--rebuild", action="store_true", help="build the kept deployment again")
    parser.add_argument("--drop", action="store_true", help="drop the kept deployment at the end")
    parser.add_argument("--pages", help="the keys of the pages to time (all when not given)")
    parser.add_argument("--no-refresh", action="store_true", help="leave out the refresh rounds")
    arguments = parser.parse_args()

    deployment = Deployment(arguments.build, arguments.source)
    faults = []
    nginx = None
    database = None
    with MachineWatch(deployment.environment["VNT_DB_DIR"]) as watch:
        watch.stops.append(lambda: kill_process(deployment.process))
        try:
            print("conditions: " + conditions(), flush=True)
            database, record = bench_deployment.prepare(deployment, watch, arguments.computers, arguments.patchels,
                                                        arguments.rebuild, DATABASE_NAME, enabled=False)
            print("deployment %s: %s" % (database, bench_deployment.describe(record)), flush=True)
            deployment.registry("HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\AggregateIngest", "RefreshSeconds",
                                "86400")
            deployment.start(debug_log=False)
            pin_server(deployment.process)
            url = deployment.url
            cookies = {"admin": log_in_first_administrator(url, deployment.setup_code())}
            cookies[RESTRICTED_USER] = create_restricted_user(url, cookies["admin"], RESTRICTED_USER, "Relays",
                                                              RESTRICTING_PROPERTY, "Yes")
            truths = {"admin": Truth(deployment, database, False), RESTRICTED_USER: Truth(deployment, database, True)}
            before_kb = process_memory_kb(deployment.process.pid, "VmRSS")
            started = time.monotonic()
            deployment.enable_enterprise_database(DATABASE_NAME)
            load_seconds = wait_for_load(deployment, url, cookies["admin"], truths["admin"], watch, started)
            print("the server loaded the deployment in %.1f s (until the pages showed its counts)" % load_seconds,
                  flush=True)
            memory = memory_figures(deployment, database, before_kb, truths["admin"].relevant_results)

            first = min(truths["admin"].names)
            context = {
                "computer": 1000 + arguments.computers // 2, "restricted computer": 1000,
                "hidden computer": 1001, "patchel": first,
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
            rows = time_pages(chosen, deployment, database, url, cookies, truths["admin"], context, bodies, seconds,
                              nginx, arguments, watch)
            figures = [
                "deployment: %s computers with %s Patchel results each (%s results), %s"
                % ("{:,}".format(arguments.computers), "{:,}".format(arguments.patchels), "{:,}".format(memory["rows"]),
                   bench_deployment.describe(record)),
                "load: %.1f s until the pages showed the database's counts" % load_seconds,
                "memory: the server %.0f bytes a result (%d MB resident after the load, %d MB before, peak %d MB); "
                "PostgreSQL %.0f bytes a row with its indexes, %.0f in the table"
                % (memory["server"], memory["after"] // 1024, memory["before"] // 1024, memory["peak"] // 1024,
                   memory["postgres"], memory["heap"])]
            if not arguments.no_refresh:
                table_page = fetch(url + "webreports?page=CreateNewReport2&ReportType=tf", cookies["admin"])
                flipped = [int(cells[2]) for _, cells in table_rows(table_page) if len(cells) > 2
                           and cells[2].isdigit()][:CHOSEN_PATCHELS]
                for label in ("flipped", "flipped back"):
                    found, took = refresh_round(url, cookies, truths["admin"], flipped, deployment, database, label,
                                                watch)
                    faults += found
                    figures.append("refresh (%s, %d Patchels' results): %s until the pages showed the new counts"
                                   % (label, len(flipped), "%.1f s" % took if took is not None else "never"))
            figures.append("conditions at the end: " + conditions())
            print_table(rows, arguments, figures)
        except BaseException:
            watch.raise_if_stopped()
            raise
        finally:
            if nginx is not None:
                nginx.stop()
            deployment.stop()
            if arguments.drop and database:
                bench_deployment.drop_database(deployment, database)
    if faults:
        print("\n%d faults:" % len(faults))
        for fault in faults:
            print("FAULT " + fault)
        sys.exit(1)


if __name__ == "__main__":
    main()
