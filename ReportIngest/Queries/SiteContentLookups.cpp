#include "ReportIngest/Queries/SiteContentLookups.h"

#include <sqlext.h>

#include <cstring>
#include <vector>

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Locks/SiteLockTransaction.h"
#include "Database/RowVersion/RowVersionColumns.h"
#include "ReportIngest/Queries/AnalysisTemplateProperties.h"
#include "ReportIngest/Queries/ObjectFields.h"
#include "ReportIngest/Queries/OperatorLookups.h"
#include "ReportIngest/Queries/ParameterBinding.h"

namespace {

constexpr std::size_t kSiteURLBuffer = 256;
constexpr std::size_t kNameBuffer = 129;

void BindTextColumn(ODBCStatement& statement, SQLUSMALLINT column, char* buffer, std::size_t size) {
    statement.CheckReturnCode(SQLBindCol(statement, column, SQL_C_CHAR, buffer, static_cast<SQLLEN>(size), nullptr));
}

void BindIntegerColumn(ODBCStatement& statement, SQLUSMALLINT column, SQLINTEGER& value) {
    statement.CheckReturnCode(SQLBindCol(statement, column, SQL_C_SLONG, &value, sizeof value, nullptr));
}

std::string TextOf(const char* buffer, std::size_t size) { return std::string(buffer, strnlen(buffer, size)); }

// The bounds of one incremental read: from the row after the last one read
// to the database's current row version.
struct IncrementalRange {
    explicit IncrementalRange(SQLHDBC connection, std::int64_t last)
        : from(RowVersionRangeStart(static_cast<std::uint64_t>(last))),
          to(static_cast<std::uint64_t>(GetDatabaseTimestamp(connection))) {}

    std::uint64_t from;
    std::uint64_t to;
};

const char* const kActionSiteActionsQuery =
    "select M.SiteID, P.ID \n"
    "from LOCAL_OBJECT_DEFS P, VERSIONS V, SITENAMEMAP M \n"
    "where P.IsPatchel = 0 \n"
    "  and P.ID = V.ID and P.Version = V.LatestVersion and V.IsPatchel = P.IsPatchel and M.Sitename = V.Sitename \n"
    "  and M.Sitename = 'ActionSite' \n"
    "  and P.Sequence BETWEEN ? and ? \n"
    "union \n"
    "select M.SiteID, A.ID \n"
    "from ACTION_DEFS A, VERSIONS V, SITENAMEMAP M \n"
    "where M.Sitename = 'ActionSite' \n"
    "  and A.ID = V.ID and A.Version = V.LatestVersion and V.IsPatchel = 0 and M.Sitename = V.Sitename \n"
    "  and A.Sequence BETWEEN ? and ? \n";

const char* const kKeepStatisticsAnalysesQuery =
    "SELECT S.SiteID, P.ID FROM LOCAL_OBJECT_DEFS P, VERSIONS V, SITENAMEMAP S WHERE S.Sitename = 'ActionSite' "
    "AND V.Sitename = 'ActionSite' AND P.ID = V.ID AND P.Version = V.LatestVersion AND P.ContentType = 5 "
    "AND P.ParentID = 0 AND fn_ExtractField('KeepStatistics', 0, P.Fields) = 'Yes' AND S.Sitename = 'ActionSite' "
    "AND P.Sequence BETWEEN ? and ? ";

const char* const kAnalysisTemplatesQuery =
    "SELECT S.SiteID, P.ID, P.IsPatchel, P.Version, P.ParentID, \n"
    "       P.CreationTime, P.UserName, P.ContentType, P.Name, P.Sitename, P.Fields \n"
    "FROM EXTERNAL_OBJECT_DEFS P, SITENAMEMAP S WHERE S.Sitename = P.Sitename AND P.ParentID = 0 "
    "AND P.IsPatchel = 1 AND fn_ExtractField('ActionType', 1, P.Fields) = "
    "'application/x-vantrel-analysis-template' AND P.Sequence BETWEEN ? and ? "
    "UNION ALL SELECT S.SiteID, P.ID, P.IsPatchel, P.Version, P.ParentID, \n"
    "       P.CreationTime, P.UserName, P.ContentType, P.Name, 'ActionSite', P.Fields \n"
    "FROM LOCAL_OBJECT_DEFS P, VERSIONS V, SITENAMEMAP S WHERE S.Sitename = 'ActionSite' "
    "AND V.Sitename = 'ActionSite' AND P.ID = V.ID AND P.Version = V.LatestVersion AND P.ParentID = 0 "
    "AND P.IsPatchel = 1 AND fn_ExtractField('ActionType', 1, P.Fields) = "
    "'application/x-vantrel-analysis-template' AND P.Sequence BETWEEN ? and ? ";

const char* const kReservedAnalysesQuery =
    "select P.Name, S.SiteID, P.ID from LOCAL_OBJECT_DEFS P, VERSIONS V, SITENAMEMAP S where P.ID = V.ID "
    "and S.Sitename = V.Sitename and P.Version = V.LatestVersion and P.ContentType = 5 "
    "and S.Sitename = 'ActionSite' and P.ParentID = 0 and fn_ExtractField( 'IsReserved', 0, P.Fields ) = 'Yes' ";

// The columns of an analysis-template row before its Fields.
struct ObjectColumns {
    SQLINTEGER siteID = 0;
    SQLINTEGER id = 0;
    SQLCHAR isPatchel = 0;
    unsigned char version[kManyVersionColumnBytes] = {};
    SQLLEN versionLength = 0;
    SQLINTEGER parentID = 0;
    TIMESTAMP_STRUCT creationTime{};
    char userName[33] = {};
    SQLSMALLINT contentType = 0;
    char name[256] = {};
    char sitename[kNameBuffer] = {};
};

void BindObjectColumns(ODBCStatement& statement, ObjectColumns& row) {
    BindIntegerColumn(statement, 1, row.siteID);
    BindIntegerColumn(statement, 2, row.id);
    statement.CheckReturnCode(SQLBindCol(statement, 3, SQL_C_UTINYINT, &row.isPatchel, sizeof row.isPatchel, nullptr));
    statement.CheckReturnCode(
        SQLBindCol(statement, 4, SQL_C_BINARY, row.version, sizeof row.version, &row.versionLength));
    BindIntegerColumn(statement, 5, row.parentID);
    statement.CheckReturnCode(
        SQLBindCol(statement, 6, SQL_C_TIMESTAMP, &row.creationTime, sizeof row.creationTime, nullptr));
    BindTextColumn(statement, 7, row.userName, sizeof row.userName);
    statement.CheckReturnCode(
        SQLBindCol(statement, 8, SQL_C_SSHORT, &row.contentType, sizeof row.contentType, nullptr));
    BindTextColumn(statement, 9, row.name, sizeof row.name);
    BindTextColumn(statement, 10, row.sitename, sizeof row.sitename);
}

// Adds the keep-statistics properties of the template in an object's
// "ActionScript" field number 1 (name compared exactly).
void AddTemplateProperties(const ObjectColumns& row, const std::string& fieldsColumn,
                           StatisticalProperties& properties) {
    for (const ObjectField& field : ReadObjectFields(ConstData(fieldsColumn))) {
        if (field.Name != "ActionScript" || field.Number != 1) continue;
        for (const AnalysisTemplateProperty& property : ReadAnalysisTemplateProperties(ConstData(field.Contents))) {
            if (property.KeepStatistics) {
                properties.insert(
                    RetrievedPropertyID{row.siteID, row.id, static_cast<std::int32_t>(property.PropertyID)});
            }
        }
    }
}

}  // namespace

void LoadSiteURLMap(SQLHDBC connection, SiteURLMap& sites) {
    sites.clear();
    ODBCStatement statement(connection);
    statement.ExecuteDirect("SELECT SiteURL, Sitename, UndecoratedSitename, SiteID FROM SITENAMEMAP");
    char url[kSiteURLBuffer] = {};
    char sitename[kNameBuffer] = {};
    char undecorated[kNameBuffer] = {};
    SQLINTEGER siteID = 0;
    BindTextColumn(statement, 1, url, sizeof url);
    BindTextColumn(statement, 2, sitename, sizeof sitename);
    BindTextColumn(statement, 3, undecorated, sizeof undecorated);
    BindIntegerColumn(statement, 4, siteID);
    while (statement.Fetch()) {
        SiteURLEntry entry{TextOf(url, sizeof url), TextOf(sitename, sizeof sitename),
                           TextOf(undecorated, sizeof undecorated), siteID};
        sites[entry.SiteURL] = std::move(entry);
    }
}

void LoadActionSiteActions(SQLHDBC connection, ActionSiteActions& actions, std::int64_t& lastRowVersion) {
    IncrementalRange range(connection, lastRowVersion);
    ODBCStatement statement(connection);
    BindRowVersionRange(statement, 1, range.from, range.to);
    BindRowVersionRange(statement, 3, range.from, range.to);
    statement.ExecuteDirect(kActionSiteActionsQuery);
    SQLINTEGER siteID = 0;
    SQLINTEGER id = 0;
    BindIntegerColumn(statement, 1, siteID);
    BindIntegerColumn(statement, 2, id);
    while (statement.Fetch()) actions.insert({siteID, id});
    lastRowVersion = static_cast<std::int64_t>(range.to);
}

void LoadStatisticalProperties(SQLHDBC connection, StatisticalProperties& properties, std::int64_t& lastRowVersion) {
    IncrementalRange range(connection, lastRowVersion);
    ODBCStatement statement(connection);

    BindRowVersionRange(statement, 1, range.from, range.to);
    statement.ExecuteDirect(kKeepStatisticsAnalysesQuery);
    {
        SQLINTEGER siteID = 0;
        SQLINTEGER id = 0;
        BindIntegerColumn(statement, 1, siteID);
        BindIntegerColumn(statement, 2, id);
        while (statement.Fetch()) properties.insert(RetrievedPropertyID{siteID, id, 1});
    }
    statement.CloseCursor();
    statement.UnbindColumns();

    BindRowVersionRange(statement, 3, range.from, range.to);
    statement.ExecuteDirect(kAnalysisTemplatesQuery);
    ObjectColumns row;
    BindObjectColumns(statement, row);
    std::string fields;
    while (statement.Fetch()) {
        statement.GetStringData(11, fields, SQL_C_BINARY);
        AddTemplateProperties(row, fields, properties);
    }
    lastRowVersion = static_cast<std::int64_t>(range.to);
}

void LoadReservedAnalyses(SQLHDBC connection, ReservedAnalyses& analyses) {
    analyses.clear();
    SiteLockTransaction lock(connection, "ActionSite");
    {
        ODBCStatement statement(connection);
        statement.ExecuteDirect(kReservedAnalysesQuery);
        char name[kNameBuffer] = {};
        SQLINTEGER siteID = 0;
        SQLINTEGER id = 0;
        BindTextColumn(statement, 1, name, sizeof name);
        BindIntegerColumn(statement, 2, siteID);
        BindIntegerColumn(statement, 3, id);
        while (statement.Fetch()) analyses[TextOf(name, sizeof name)] = RetrievedPropertyID{siteID, id, 1};
    }
    lock.End();
}

void RemoveSupersededSiteVersions(SQLHDBC connection) {
    // The live version of every site.
    std::map<std::string, std::uint32_t> liveVersions;
    std::vector<std::string> superseded;
    {
        ODBCStatement statement(connection);
        statement.ExecuteDirect(
            "SELECT UndecoratedSitename, fn_GetVersionFromSitename( Sitename ) FROM SITENAMEMAP WHERE IsDeleted = 0");
        char name[kNameBuffer] = {};
        SQLINTEGER version = 0;
        BindTextColumn(statement, 1, name, sizeof name);
        BindIntegerColumn(statement, 2, version);
        while (statement.Fetch()) liveVersions[TextOf(name, sizeof name)] = static_cast<std::uint32_t>(version);
        statement.CloseCursor();
        statement.UnbindColumns();

        statement.ExecuteDirect("SELECT DISTINCT Sitename FROM EXTERNAL_OBJECT_DEFS P");
        char sitename[kNameBuffer] = {};
        BindTextColumn(statement, 1, sitename, sizeof sitename);
        while (statement.Fetch()) {
            std::string decorated = TextOf(sitename, sizeof sitename);
            if (decorated == "ActionSite") continue;
            const auto [undecorated, number] = SplitTrailingNumber(decorated);
            const auto live = liveVersions.find(undecorated);
            if (live == liveVersions.end() || number < live->second) superseded.push_back(std::move(decorated));
        }
    }

    for (const std::string& sitename : superseded) {
        const std::string undecorated = SplitTrailingNumber(sitename).first;
        const std::string renamed = undecorated + "__0";
        ODBCTransaction transaction(connection);
        ExclusiveSiteLockTransaction lock(connection, sitename);
        // The names are bound, never pasted into the statement text.
        for (const char* deletion :
             {"delete from EXTERNAL_OBJECT_DEFS where Sitename = ?", "delete from VERSIONS where Sitename = ?",
              "delete from BLOBFIELDS where Sitename = ?"}) {
            ODBCStatement statement(connection);
            BindTextParameter(statement, 1, sitename);
            statement.ExecuteDirect(deletion);
        }
        {
            ODBCStatement statement(connection);
            BindTextParameter(statement, 1, renamed);
            BindTextParameter(statement, 2, sitename);
            statement.ExecuteDirect("update SITENAMEMAP set Sitename = ? where Sitename = ?");
        }
        transaction.Commit();
        lock.End();
    }
}

std::string EscapeSQLQuotes(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        escaped += c;
        if (c == '\'') escaped += '\'';
    }
    return escaped;
}
