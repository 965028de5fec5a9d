#pragma once
// One check of a server installation and the reporters that run checks.
//
// A check runs, answers a result code (0: passed; any other value is a reason
// only the check's own ResultText explains) and turns the code into a
// sentence. A check never raises: every outcome is a code. Checks are plain
// objects held by value in their groups; reporters only point at them.

#include <cstdint>
#include <string>

class DiagnosticTest {
public:
    DiagnosticTest() = default;
    // testId is the short name of the check ("no_webserver"); it builds the
    // help link. failureSeverity: a non-zero result is a failure (red), else
    // a warning (yellow).
    DiagnosticTest(std::string title, std::string testId, bool failureSeverity);
    DiagnosticTest(const DiagnosticTest&) = default;
    DiagnosticTest& operator=(const DiagnosticTest&) = default;

    // The virtual operations, in slot order.
    virtual ~DiagnosticTest();
    virtual std::int32_t Run() = 0;
    // "Test succeeded" for 0, "Unknown test result" for any other code; each
    // check answers its own codes and falls back to this for the rest.
    virtual std::string ResultText(std::int32_t code) const;

    const std::string& HelpLink() const { return helpLink_; }
    const std::string& Title() const { return title_; }
    const std::string& TestId() const { return testId_; }
    bool IsFailureSeverity() const { return failureSeverity_; }

private:
    std::string helpLink_;
    std::string title_;
    bool failureSeverity_ = true;
    std::string testId_;
};

// The support article of a check: the support server's address, then
// "/cgi-bin/kbdirect.pl?vntproblem=" and the test id unchanged.
std::string MakeHelpLink(const std::string& testId);

// How many attached checks did not pass, by severity.
struct TestCounts {
    int failures = 0;
    int warnings = 0;

    TestCounts& operator+=(const TestCounts& other) {
        failures += other.failures;
        warnings += other.warnings;
        return *this;
    }
    int NotPassed() const { return failures + warnings; }
    friend bool operator==(const TestCounts&, const TestCounts&) = default;
};

// Runs the checks attached to it and shows their outcome; each kind adds its
// own run operation.
class TestReporter {
public:
    TestReporter() = default;
    TestReporter(const TestReporter&) = delete;
    TestReporter& operator=(const TestReporter&) = delete;

    virtual ~TestReporter();
    virtual void Attach(DiagnosticTest* test) = 0;
};
