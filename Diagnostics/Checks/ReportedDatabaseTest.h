#pragma once
// Whether the web-reports server reports over the server database: it
// switches a database off itself after failed connections in a row (and an
// administrator may on the Database Settings page), and then shows none of
// its computers while every service still runs and logs in. The entry of
// the server database (the "Database" value of the database settings) in the
// web-reports server's list fails the check while it is switched off, with
// who switched it off, why and how to switch it on again. Where a
// web-reports server is set up (its settings key), a list without an entry
// of the server database (a database renamed, or one the installation did
// not list) fails too, naming it and the databases it lists. No server
// database set, or no web-reports server, passes.

#include <cstdint>
#include <string>

#include "Diagnostics/Checks/DiagnosticTest.h"

class ReportedDatabaseTest : public DiagnosticTest {
public:
    enum Result : std::int32_t {
        Passed = 0,
        SwitchedOff = 1,
        NotListed = 2,
    };

    ReportedDatabaseTest() = default;
    ReportedDatabaseTest(std::string title, std::string testId, bool failureSeverity);

    std::int32_t Run() override;
    std::string ResultText(std::int32_t code) const override;

private:
    std::string notice_;
};
