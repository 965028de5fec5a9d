"""The checks of the page benchmarks: what the database holds for the
computers one user may see, read by SQL (Truth), and for each page a check
that reads the page back and lists every count that differs from it (a
list of faults, empty when the page is right)."""

import math
import re

from bench_support import found_counts, page_text, relevance_answers, section_rows, table_rows

# The generated reports' reserved rows (ReportIngest/Testing): the computer
# name is analysis 1, the relay flag analysis 3, of the action site.
NAME_ROW = "SiteID = 1 and AnalysisID = 1 and PropertyID = 1"
RELAY_ROW = "SiteID = 1 and AnalysisID = 3 and PropertyID = 1"
# The restricted user of the benchmarks sees the computers whose relay flag
# is "Yes": every tenth generated computer, the first among them.
RESTRICTING_PROPERTY = "VNT Relay Service Installed"
RESTRICTING_VALUE = "Yes"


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
