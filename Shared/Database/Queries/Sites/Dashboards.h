#pragma once
// Dashboard values (DASHBOARDDATA), public or private to one user, and the
// web-report files (objects named "*.vntwrpt") of live external sites and of
// the master action site.

#include <map>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/StoreIdentities.h"

// Value name to value bytes; names compared byte for byte.
using DashboardValues = std::map<std::string, std::string>;

struct DashboardData {
    DashboardValues Public;
    // By user name.
    std::map<std::string, DashboardValues> Private;

    friend bool operator==(const DashboardData&, const DashboardData&) = default;
};

// By dashboard identifier (letter case counts).
using DashboardMap = std::map<std::string, DashboardData>;

// The public values and the user's private ones; values already present are
// replaced.
void FetchDashboardData(DatabaseConnection& connection, DashboardMap& dashboards, const std::string& userName);
void FetchPublicDashboardData(DatabaseConnection& connection, DashboardMap& dashboards);

struct WebReportFile {
    WebReportID ID;
    std::string Bytes;

    friend bool operator==(const WebReportFile&, const WebReportFile&) = default;
};

// Appends every current web-report file, identified with the caller's
// database ID.
void FetchWebReportFiles(DatabaseConnection& connection, std::vector<WebReportFile>& files, NullableID databaseID);
