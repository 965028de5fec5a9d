#pragma once
// The fixture of the fill service's database tests: a server database of its
// own (schema written, version set) seeded with what a fill pass needs and
// what the report generator's messages name: this server's URL, the action
// site and one external site, the master action site's creation time, the
// three reserved analyses and one operator.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ReportIngest/Queries/IngestQueriesTestSupport.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "ReportIngest/Testing/SeedStatements.h"

inline constexpr int kFillTestActionSiteID = 1;
inline constexpr int kFillTestExternalSiteID = 2;
inline constexpr int kFillTestAdministratorUserID = 7;

// Writes the seed rows through the given statement runner.
inline void SeedFillDatabase(const std::function<void(const std::string&)>& execute) {
    FillSeedOptions seed;
    seed.ActionSiteID = kFillTestActionSiteID;
    seed.ExternalSiteID = kFillTestExternalSiteID;
    seed.AdministratorUserID = kFillTestAdministratorUserID;
    for (const std::string& statement : FillSeedStatements(ReportGeneratorOptions{}, seed)) execute(statement);
}

class FillTestDatabase : public IngestDatabaseTest {
protected:
    static constexpr int kActionSiteID = kFillTestActionSiteID;
    static constexpr int kExternalSiteID = kFillTestExternalSiteID;
    static constexpr int kAdministratorUserID = kFillTestAdministratorUserID;

    void SetUp() override {
        IngestDatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        SeedFillDatabase([this](const std::string& sql) { Execute(sql); });
    }

    // A number from a one-value query.
    long long Count(const std::string& sql) { return std::stoll(QueryText(sql)); }
};
