/*
 * Brings the map from object ID to (site, analysis, property) up to date, reading the rows whose
 * Sequence lies between the stored row version and the current one. Each row replaces an entry
 * with the same ID; entries of unchanged analyses stay as they are. The caller keeps map and
 * version together between calls. The version moves after the last row is read, so a call that
 * throws while reading leaves it where it was and the next call covers the range again.
 */
#include "ReportIngest/Batches/ActionSiteProperties.h"

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Locks/SiteLockTransaction.h"

namespace {

// The original's text with this database's names: fn_ExtractField without an
// owner prefix, column aliases without quotes, ISNULL as coalesce.
constexpr const char* kActionSitePropertiesQuery =
    "SELECT P.ID, S.SiteID, \n"
    "       CAST( fn_ExtractField( 'SourceTemplateID', 0, P.Fields ) AS integer) AS AnalysisID, \n"
    "       CAST( fn_ExtractField( 'SourceQuestionID', 0, P.Fields ) AS integer) AS PropertyID  \n"
    "FROM LOCAL_OBJECT_DEFS P, VERSIONS V, SITENAMEMAP S \n"
    "WHERE V.Sitename = 'ActionSite' \n"
    "AND P.ID = V.ID  \n"
    "AND P.Version = V.LatestVersion \n"
    "AND P.ContentType = 5 \n"
    "AND P.ParentID = 0 \n"
    "AND CAST(fn_ExtractField( 'SourceSiteID', 0, P.Fields ) AS bigint) = S.OldSiteID \n"
    "AND fn_ExtractField( 'SourceTemplateID', 0, P.Fields ) IS NOT NULL \n"
    "AND fn_ExtractField( 'SourceQuestionID', 0, P.Fields ) IS NOT NULL \n"
    "AND P.Sequence between ? and ? \n"
    "union \n"
    "select P.ID, S.SiteID, P.ID as AnalysisID, 1 as PropertyID \n"
    "from LOCAL_OBJECT_DEFS P, VERSIONS V, SITENAMEMAP S \n"
    "where S.Sitename = 'ActionSite' and V.Sitename = S.Sitename \n"
    "  and P.ID = V.ID \n"
    "  and P.Version = V.LatestVersion \n"
    "  and P.ContentType = 5 \n"
    "  and coalesce( fn_ExtractField( 'IsPropertyOverride', 0, P.Fields ), 'No' ) != 'Yes' \n"
    "  and P.Sequence between ? and ? \n";

}  // namespace

void LoadActionSiteAnalysisProperties(SQLHDBC connection, ActionSitePropertyMap& properties,
                                      std::int64_t& lastRowVersion) {
    SiteLockTransaction lock(connection, "ActionSite");
    const std::int64_t from = lastRowVersion;
    // Read before the query and used as its upper bound, so that a later change falls into the
    // next call's range.
    const std::int64_t to = GetDatabaseTimestamp(connection);
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    // Each half of the union has its own pair of markers: the four parameters are from, to, from,
    // to.
    for (int range = 0; range < 2; ++range) {
        parameters.BigInteger(from);
        parameters.BigInteger(to);
    }
    statement.ExecuteDirect(kActionSitePropertiesQuery);
    ODBCColumnReader columns(statement);
    while (columns.Fetch()) {
        // The columns are read one after another, so these four reads must keep the order of the
        // select list.
        const auto id = static_cast<std::uint32_t>(columns.Integer());
        const std::int32_t siteID = columns.Integer();
        const std::int32_t analysisID = columns.Integer();
        const std::int32_t propertyID = columns.Integer();
        properties[id] = RetrievedPropertyID{siteID, analysisID, propertyID};
    }
    statement.CloseCursor();
    lastRowVersion = to;
    lock.End();
}
