#include "ReportIngest/Queries/SiteContentLookups.h"

#include <vector>

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Locks/SiteLockTransaction.h"
#include "Database/RowVersion/RowVersionColumns.h"
#include "ReportIngest/Queries/AnalysisTemplateProperties.h"
#include "ReportIngest/Queries/ObjectFields.h"
#include "ReportIngest/Queries/OperatorLookups.h"
#include "ReportIngest/Queries/SiteContentLookupsInternal.h"

namespace {

// What a site URL and a site name keep of longer values.
constexpr std::size_t kSiteURLBytes = 255;
constexpr std::size_t kNameBytes = 128;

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

// Adds the keep-statistics properties of the template in an object's
// "ActionScript" field number 1 (name compared exactly).
void AddTemplateProperties(std::int32_t siteID, std::int32_t id, const std::string& fieldsColumn,
                           StatisticalProperties& properties) {
    for (const ObjectField& field : ReadObjectFields(ConstData(fieldsColumn))) {
        if (field.Name != "ActionScript" || field.Number != 1) continue;
        for (const AnalysisTemplateProperty& property : ReadAnalysisTemplateProperties(ConstData(field.Contents))) {
            if (property.KeepStatistics) {
                properties.insert(RetrievedPropertyID{siteID, id, static_cast<std::int32_t>(property.PropertyID)});
            }
        }
    }
}

}  // namespace

void LoadSiteURLMap(SQLHDBC connection, SiteURLMap& sites) {
    sites.clear();
    ODBCStatement statement(connection);
    statement.ExecuteDirect("SELECT SiteURL, Sitename, UndecoratedSitename, SiteID FROM SITENAMEMAP");
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        SiteURLEntry entry;
        entry.SiteURL = columns.TextCut(kSiteURLBytes);
        entry.Sitename = columns.TextCut(kNameBytes);
        entry.UndecoratedSitename = columns.TextCut(kNameBytes);
        entry.SiteID = columns.Integer();
        sites[entry.SiteURL] = std::move(entry);
    }
}

void LoadActionSiteActions(SQLHDBC connection, ActionSiteActions& actions, std::int64_t& lastRowVersion) {
    IncrementalRange range(connection, lastRowVersion);
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    BindRowVersionRange(parameters, range.from, range.to);
    BindRowVersionRange(parameters, range.from, range.to);
    statement.ExecuteDirect(kActionSiteActionsQuery);
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        const std::int32_t siteID = columns.Integer();
        actions.insert({siteID, columns.Integer()});
    }
    lastRowVersion = static_cast<std::int64_t>(range.to);
}

void LoadStatisticalProperties(SQLHDBC connection, StatisticalProperties& properties, std::int64_t& lastRowVersion) {
    IncrementalRange range(connection, lastRowVersion);
    ODBCStatement statement(connection);
    ODBCColumnReader columns(statement);

    // The range is parameters 1 and 2 of the first query and stays bound
    // for the second, which adds 3 and 4.
    ODBCParameters parameters(statement);
    BindRowVersionRange(parameters, range.from, range.to);
    statement.ExecuteDirect(kKeepStatisticsAnalysesQuery);
    while (columns.Fetch()) {
        const std::int32_t siteID = columns.Integer();
        properties.insert(RetrievedPropertyID{siteID, columns.Integer(), 1});
    }
    statement.CloseCursor();

    BindRowVersionRange(parameters, range.from, range.to);
    statement.ExecuteDirect(kAnalysisTemplatesQuery);
    // Of the columns before Fields only the site and the object are needed.
    while (columns.Fetch()) {
        const std::int32_t siteID = columns.Integer(1);
        const std::int32_t id = columns.Integer(2);
        AddTemplateProperties(siteID, id, columns.Bytes(11), properties);
    }
    lastRowVersion = static_cast<std::int64_t>(range.to);
}

void LoadReservedAnalyses(SQLHDBC connection, ReservedAnalyses& analyses) {
    analyses.clear();
    SiteLockTransaction lock(connection, "ActionSite");
    {
        ODBCStatement statement(connection);
        statement.ExecuteDirect(kReservedAnalysesQuery);
        ODBCColumnReader columns(statement);
        while (columns.Fetch()) {
            std::string name = columns.TextCut(kNameBytes);
            const std::int32_t siteID = columns.Integer();
            analyses[std::move(name)] = RetrievedPropertyID{siteID, columns.Integer(), 1};
        }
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
        ODBCColumnReader columns(statement);
        while (columns.Fetch()) {
            std::string name = columns.TextCut(kNameBytes);
            liveVersions[std::move(name)] = static_cast<std::uint32_t>(columns.Integer());
        }
        statement.CloseCursor();

        statement.ExecuteDirect("SELECT DISTINCT Sitename FROM EXTERNAL_OBJECT_DEFS P");
        while (columns.Fetch()) {
            std::string decorated = columns.TextCut(kNameBytes);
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
            ODBCParameters parameters(statement);
            parameters.Text(sitename);
            statement.ExecuteDirect(deletion);
        }
        {
            ODBCStatement statement(connection);
            ODBCParameters parameters(statement);
            parameters.Text(renamed);
            parameters.Text(sitename);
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
