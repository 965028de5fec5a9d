#pragma once
// The diagnostics tool without a window, for a first look over ssh and for
// monitoring: every check in order (the twelve of the server, the eight of
// the services, the web-reports check when web reports are installed), one line
// per check with its result sentence, or the same as one JSON document.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Diagnostics/Checks/DiagnosticTest.h"

// The exit status: all passed; a failure among them; warnings only.
inline constexpr int kAllChecksPassed = 0;
inline constexpr int kChecksFailed = 1;
inline constexpr int kChecksWarned = 3;

struct CheckOutcome {
    std::string group;  // "Server", "Services", "Web Reports"
    std::string testId;
    std::string title;
    bool failureSeverity = true;
    std::int32_t code = 0;
    std::string sentence;
    std::string helpLink;
};

struct CheckRun {
    std::vector<CheckOutcome> outcomes;
    bool webReportsInstalled = false;
    TestCounts counts;
};

// Runs the checks attached to it, in attach order, and keeps each outcome.
class CommandLineReporter : public TestReporter {
public:
    explicit CommandLineReporter(std::string group) : group_(std::move(group)) {}
    void Attach(DiagnosticTest* test) override { tests_.push_back(test); }
    // Appends one outcome per check and answers the counts.
    TestCounts RunTests(std::vector<CheckOutcome>& outcomes);

private:
    std::string group_;
    std::vector<DiagnosticTest*> tests_;
};

// Configures the groups from the settings now and runs every check.
CheckRun RunAllChecks();

// "PASSED  ", "FAILED  " or "WARNING " before the title, ": " and the sentence.
std::string FormatOutcomeLine(const CheckOutcome& outcome);
// The lines, the web-reports note when they are not installed, then
// "N out of M tests passed".
void WriteCheckRunText(const CheckRun& run, std::ostream& out);
// One JSON object: "checks" (group, id, title, severity, passed, code,
// result, helpLink), "webReportsInstalled", "total", "passed", "failures",
// "warnings", "status" ("passed", "failed" or "warnings").
void WriteCheckRunJson(const CheckRun& run, std::ostream& out);
int ExitStatusOf(const CheckRun& run);
