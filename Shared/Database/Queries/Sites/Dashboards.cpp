/*
 * Reads dashboard values and web-report files and adds them to containers owned by the caller.
 * None of the fetches empties its container, so a caller who wants just the current rows must pass
 * an empty one. Columns are taken in select-list order, and a NULL value or file content becomes
 * an empty string.
 */
#include "Database/Queries/Sites/Dashboards.h"

#include "Database/Interface/ODBCBinding.h"
#include "Database/Queries/Objects/ObjectRows.h"

// The database picks the rows: public ones of whatever user, and private ones of the given user.
// The private map is keyed by the name stored in the row, not by the argument.
void FetchDashboardData(DatabaseConnection& connection, DashboardMap& dashboards, const std::string& userName) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(DatabaseText(userName), 32);
    statement.ExecuteDirect(
        "select DashboardID, UserName, IsPrivate, Name, Value \nfrom DASHBOARDDATA \nwhere IsDeleted = 0 \n"
        "  and ( IsPrivate = 0 OR UserName = ? ) \n");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        DashboardData& dashboard = dashboards[MemoryText(columns.Text())];
        const std::string user = MemoryText(columns.OptionalText());
        const bool isPrivate = columns.SmallInteger() != 0;
        const std::string name = MemoryText(columns.Text());
        std::string value = columns.OptionalBytes().value_or(std::string());
        // The flag decides the target, so a public row lands in Public even though it carries a
        // user name. Asking for Private creates the user's map on first use.
        DashboardValues& values = isPrivate ? dashboard.Private[user] : dashboard.Public;
        values[name] = std::move(value);
    }
}

void FetchPublicDashboardData(DatabaseConnection& connection, DashboardMap& dashboards) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(
        "select DashboardID, Name, Value \nfrom DASHBOARDDATA \nwhere IsDeleted = 0 \n  and IsPrivate = 0 \n");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        DashboardData& dashboard = dashboards[MemoryText(columns.Text())];
        const std::string name = MemoryText(columns.Text());
        dashboard.Public[name] = columns.OptionalBytes().value_or(std::string());
    }
}

// The first half of the union finds files of external sites, the second those of the action site,
// whose table is joined by object ID and not by site name. Both take the latest version and the
// field numbered 0. There is no ordering, so callers can't rely on the sequence of files.
void FetchWebReportFiles(DatabaseConnection& connection, std::vector<WebReportFile>& files, NullableID databaseID) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(
        "SELECT M.SiteID, P.ID, P.Name, B.FieldContents FROM EXTERNAL_OBJECT_DEFS P, BLOBFIELDS B, VERSIONS V, "
        "SITENAMEMAP M WHERE P.Sitename = B.Sitename and P.ID = B.ID AND P.IsPatchel = B.IsPatchel and P.Version = "
        "B.Version and   P.Sitename = V.Sitename and P.ID = V.ID and P.IsPatchel = V.IsPatchel and P.Version = "
        "V.LatestVersion and   P.IsPatchel = 0 and B.FieldNumber = 0 and B.FieldName = '__BLOB' and P.Name LIKE "
        "'%.vntwrpt' and   P.Sitename = M.Sitename and M.IsDeleted = 0  UNION ALL SELECT M.SiteID, P.ID, P.Name, "
        "B.FieldContents FROM LOCAL_OBJECT_DEFS P, BLOBFIELDS B, VERSIONS V, SITENAMEMAP M WHERE M.Sitename = "
        "B.Sitename and P.ID = B.ID and P.Version = B.Version and   M.Sitename = V.Sitename and P.ID = V.ID and "
        "P.Version = V.LatestVersion and   B.FieldNumber = 0 and B.FieldName = '__BLOB' and P.Name LIKE "
        "'%.vntwrpt' and   M.Sitename = 'ActionSite' and M.IsDeleted = 0");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        const std::int32_t site = columns.Integer();
        const auto id = static_cast<std::uint32_t>(columns.Integer());
        // The name is needed in the query for its filter alone. It is read and dropped here so
        // that the next call reaches the file contents.
        columns.OptionalText();
        files.push_back(
            WebReportFile{WebReportID(site, id, databaseID, true), columns.OptionalBytes().value_or(std::string())});
    }
}
