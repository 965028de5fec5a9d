#pragma once
// The rows a fill pass needs before it takes the generator's reports, as SQL
// statements: this server's row, the action site and the generator's external
// site, the action site's object, the three reserved analyses the generator's
// property rows name, and one operator. Fixed literals only; nothing from
// outside is pasted into them. Used by the database tests and by the demo
// set-up of the run script, which stands in for the installation that
// normally creates the action site.

#include <string>
#include <vector>

#include "ReportIngest/Testing/ReportGenerator.h"

struct FillSeedOptions {
    int ActionSiteID = 1;
    int ExternalSiteID = 2;
    int AdministratorUserID = 7;
    // This server's URL (REPLICATION_SERVERS row 0), where the fill service
    // posts its report-number updates.
    std::string ServerURL = "http://127.0.0.1:1";
    // Also the generator's Patchels (IDs 1 to PatchelsPerSite of its
    // external site) as that site's objects, so that a session over the
    // database holds them.
    bool DefinePatchels = false;
};

std::vector<std::string> FillSeedStatements(const ReportGeneratorOptions& generator, const FillSeedOptions& seed);
