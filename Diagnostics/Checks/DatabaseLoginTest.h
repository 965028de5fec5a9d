#pragma once
// Whether the services can log into their databases as they log in: the
// server database of the filling service and the site loader (the data
// source, database, login and password of the database settings) and the
// web-reports server's reporting database (those of the AggregateIngest
// settings, when set). A password the settings do not hold comes from the
// PostgreSQL password file of the services' account (the home of the
// filling service unit's User=), which the tool reads as the driver does;
// without a unit account, from the driver's own choice for this process
// (PGPASSFILE, else ~/.pgpass), as for services started in the console.
// A service that cannot log in is not ready (Windows/Service/
// ServiceReadiness.h); this check names the database and the reason.

#include <cstdint>
#include <string>

#include "Diagnostics/Checks/DiagnosticTest.h"

inline constexpr const char* kReportingDatabaseSettingsKeyPath =
    "Software\\Vantrel\\Veroridira Dezovu\\AggregateIngest";

class DatabaseLoginTest : public DiagnosticTest {
public:
    enum Result : std::int32_t {
        Passed = 0,
        ServerDatabaseRefused = 1,
        ReportingDatabaseRefused = 2,
        NotSetUp = 3,
    };

    DatabaseLoginTest() = default;
    DatabaseLoginTest(std::string title, std::string testId, bool failureSeverity);

    std::int32_t Run() override;
    // The refusals name the database, its login, where the password came
    // from and the driver's reason, as the last Run found them.
    std::string ResultText(std::int32_t code) const override;

private:
    std::string refusal_;
};
