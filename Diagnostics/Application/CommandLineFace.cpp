/*
 * Runs the checks and turns their results into text, JSON or an exit status. A reporter collects
 * attached checks, runs them and appends an outcome for each to a list shared by the whole run,
 * while its counts are added to the run's totals. The writers and the exit status only read the
 * finished run, so they can be used in any order once it is filled. Totals and status rest on the
 * counts, which must agree with the outcomes.
 */
#include "Diagnostics/Application/CommandLineFace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "Diagnostics/Checks/TestGroups.h"

namespace {

// The size is passed along, so the conversion does not depend on a terminating null. The bytes are
// taken as UTF-8.
QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Tests failures before warnings, in the same order as ExitStatusOf; change both together or the
// JSON status and the exit status will disagree.
const char* StatusWord(const CheckRun& run) {
    if (run.counts.failures > 0) return "failed";
    if (run.counts.warnings > 0) return "warnings";
    return "passed";
}

}  // namespace

TestCounts CommandLineReporter::RunTests(std::vector<CheckOutcome>& outcomes) {
    TestCounts counts;
    for (DiagnosticTest* test : tests_) {
        CheckOutcome outcome;
        outcome.group = group_;
        outcome.testId = test->TestId();
        outcome.title = test->Title();
        outcome.failureSeverity = test->IsFailureSeverity();
        outcome.helpLink = test->HelpLink();
        outcome.code = test->Run();
        // The sentence depends on the code that Run returned, so the check has to run first.
        outcome.sentence = test->ResultText(outcome.code);
        // The severity belongs to the check, not to the code: code 3 adds a warning when
        // failureSeverity is false and a failure when it is true. Code 0 adds to neither.
        if (outcome.code != 0) ++(outcome.failureSeverity ? counts.failures : counts.warnings);
        outcomes.push_back(std::move(outcome));
    }
    return counts;
}

CheckRun RunAllChecks() {
    // The reporters keep plain pointers to the attached checks, so these objects must outlive
    // every RunTests call below. The outcomes hold strings of their own and can be returned after
    // the checks are gone.
    ServerTestGroup server;
    ServicesTestGroup services;
    ServiceExistenceTest webReports;
    server.Configure();
    services.Configure();
    ConfigureWebReportsTest(webReports);

    CheckRun run;
    CommandLineReporter serverReporter("Server");
    server.AttachAll(serverReporter);
    run.counts += serverReporter.RunTests(run.outcomes);
    CommandLineReporter servicesReporter("Services");
    services.AttachAll(servicesReporter);
    run.counts += servicesReporter.RunTests(run.outcomes);
    run.webReportsInstalled = AreWebReportsInstalled();
    if (run.webReportsInstalled) {
        CommandLineReporter webReportsReporter("Web Reports");
        webReportsReporter.Attach(&webReports);
        run.counts += webReportsReporter.RunTests(run.outcomes);
    }
    return run;
}

std::string FormatOutcomeLine(const CheckOutcome& outcome) {
    // Each tag is padded to eight characters so that the titles line up.
    const char* tag = outcome.code == 0 ? "PASSED  " : outcome.failureSeverity ? "FAILED  " : "WARNING ";
    return tag + outcome.title + ": " + outcome.sentence;
}

void WriteCheckRunText(const CheckRun& run, std::ostream& out) {
    for (const CheckOutcome& outcome : run.outcomes) out << FormatOutcomeLine(outcome) << "\n";
    if (!run.webReportsInstalled) out << "Web Reports not installed, skipping tests.\n";
    const std::size_t total = run.outcomes.size();
    // The subtraction is unsigned: counts above the number of outcomes would wrap to a huge number
    // instead of going negative.
    out << total - static_cast<std::size_t>(run.counts.NotPassed()) << " out of " << total << " tests passed\n";
}

void WriteCheckRunJson(const CheckRun& run, std::ostream& out) {
    QJsonArray checks;
    for (const CheckOutcome& outcome : run.outcomes) {
        QJsonObject check;
        check["group"] = Text(outcome.group);
        check["id"] = Text(outcome.testId);
        check["title"] = Text(outcome.title);
        check["severity"] = outcome.failureSeverity ? "failure" : "warning";
        check["passed"] = outcome.code == 0;
        check["code"] = outcome.code;
        check["result"] = Text(outcome.sentence);
        check["helpLink"] = Text(outcome.helpLink);
        checks.append(check);
    }
    QJsonObject document;
    document["checks"] = checks;
    document["webReportsInstalled"] = run.webReportsInstalled;
    document["total"] = static_cast<int>(run.outcomes.size());
    document["passed"] = static_cast<int>(run.outcomes.size()) - run.counts.NotPassed();
    document["failures"] = run.counts.failures;
    document["warnings"] = run.counts.warnings;
    document["status"] = StatusWord(run);
    // QJsonObject keeps its keys sorted, so the order of the assignments above does not show in
    // the output.
    out << QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString();
}

int ExitStatusOf(const CheckRun& run) {
    if (run.counts.failures > 0) return kChecksFailed;
    if (run.counts.warnings > 0) return kChecksWarned;
    return kAllChecksPassed;
}
