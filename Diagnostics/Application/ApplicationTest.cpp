// The program's command line and its face without a window.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sstream>

#include "Diagnostics/Application/CommandLineFace.h"
#include "Diagnostics/Application/CommandLineSwitches.h"

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Fills in an outcome as if a check had run. Title and help link are both derived from the id, so
// a test can work out the expected strings from the id alone; id is copied, not moved, because
// those later lines still read it.
CheckOutcome Outcome(std::string group, std::string id, bool failure, std::int32_t code, std::string sentence) {
    CheckOutcome outcome;
    outcome.group = std::move(group);
    outcome.testId = id;
    outcome.title = "Title of " + id;
    outcome.failureSeverity = failure;
    outcome.code = code;
    outcome.sentence = std::move(sentence);
    outcome.helpLink = "http://support.example/cgi-bin/kbdirect.pl?vntproblem=" + id;
    return outcome;
}

}  // namespace

// Both lists are compared for each line, so a switch that lands in the wrong list fails the test
// as surely as one that is lost.
TEST(DiagnosticsCommandLine, SwitchesByTheirFiveStates) {
    // In the /q case the second quote ends the switch, the b after it is skipped as text outside a
    // switch, and /next is still found. In the /a case only the first colon separates, so the
    // value keeps the second one.
    const struct {
        std::string line;
        std::vector<std::string> flags;
        Values values;
    } cases[] = {
        {"", {}, {}},
        {"/minimalUI", {"minimalUI"}, {}},
        {"words /a and /b", {"a", "b"}, {}},
        {"/port:52311 /empty: /named:\"two words\"", {}, {{"port", "52311"}, {"empty", ""}, {"named", "two words"}}},
        {"/q:\"a\"b /next", {"next"}, {{"q", "a"}}},
        {"/open:\"never closed", {}, {}},
        {"/a:x:y", {}, {{"a", "x:y"}}},
    };
    for (const auto& c : cases) {
        const CommandLineSwitches switches = ParseCommandLineSwitches(c.line);
        EXPECT_EQ(switches.flags, c.flags) << c.line;
        EXPECT_EQ(switches.values, c.values) << c.line;
    }
    // Case does not matter, but the form does: with ":1" the name goes to the values rather than
    // the flags, and without a slash there is no switch at all.
    EXPECT_TRUE(AsksForMinimalInterface(ParseCommandLineSwitches("/MinimalUi")));
    EXPECT_FALSE(AsksForMinimalInterface(ParseCommandLineSwitches("/minimalUI:1")));
    EXPECT_FALSE(AsksForMinimalInterface(ParseCommandLineSwitches("minimalUI")));
}

TEST(DiagnosticsCommandLine, OneLinePerCheckAndAJsonDocument) {
    CheckRun run;
    run.outcomes = {Outcome("Server", "no_webserver", true, 0, "Test succeeded"),
                    Outcome("Server", "no_client", false, 3, "The service does not exist"),
                    Outcome("Services", "reportingest_no_run", true, 2, "The service exists, but is not running")};
    // Set by hand to agree with the outcomes above, one failure and one warning, because the
    // writers take the totals from here and do not recount the outcomes.
    run.counts = {1, 1};
    std::ostringstream text;
    WriteCheckRunText(run, text);
    // The note about Web Reports is expected because webReportsInstalled keeps its default of
    // false. The last line comes from 3 outcomes less 1 failure and 1 warning.
    EXPECT_EQ(text.str(),
              "PASSED  Title of no_webserver: Test succeeded\n"
              "WARNING Title of no_client: The service does not exist\n"
              "FAILED  Title of reportingest_no_run: The service exists, but is not running\n"
              "Web Reports not installed, skipping tests.\n"
              "1 out of 3 tests passed\n");
    // With both kinds present the failure decides the status.
    EXPECT_EQ(ExitStatusOf(run), kChecksFailed);

    std::ostringstream json;
    WriteCheckRunJson(run, json);
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(json.str())).object();
    EXPECT_EQ(document["status"].toString().toStdString(), "failed");
    EXPECT_EQ(document["total"].toInt(), 3);
    EXPECT_EQ(document["passed"].toInt(), 1);
    EXPECT_EQ(document["failures"].toInt(), 1);
    EXPECT_EQ(document["warnings"].toInt(), 1);
    EXPECT_FALSE(document["webReportsInstalled"].toBool());
    const QJsonArray checks = document["checks"].toArray();
    // An ASSERT, not an EXPECT: the test stops here on a wrong size, so the lines below do not
    // read an element that is absent.
    ASSERT_EQ(checks.size(), 3);
    const QJsonObject warning = checks[1].toObject();
    EXPECT_EQ(warning["group"].toString().toStdString(), "Server");
    EXPECT_EQ(warning["id"].toString().toStdString(), "no_client");
    EXPECT_EQ(warning["severity"].toString().toStdString(), "warning");
    EXPECT_FALSE(warning["passed"].toBool());
    EXPECT_EQ(warning["code"].toInt(), 3);
    EXPECT_EQ(warning["result"].toString().toStdString(), "The service does not exist");
    EXPECT_TRUE(warning["helpLink"].toString().endsWith("?vntproblem=no_client"));

    // Only the counts change; the outcomes still hold codes 3 and 2. The status therefore has to
    // come from the counts alone.
    run.counts = {0, 1};
    EXPECT_EQ(ExitStatusOf(run), kChecksWarned);
    run.counts = {};
    EXPECT_EQ(ExitStatusOf(run), kAllChecksPassed);
    run.webReportsInstalled = true;
    std::ostringstream withWebReports;
    WriteCheckRunText(run, withWebReports);
    // No title or sentence in this run contains "skipping", so finding the word could only mean
    // that the note was written.
    EXPECT_EQ(withWebReports.str().find("skipping"), std::string::npos);
}
