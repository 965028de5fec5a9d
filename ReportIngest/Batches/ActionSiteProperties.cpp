#include "ReportIngest/Batches/ActionSiteProperties.h"

#include <sqlext.h>

#include "Database/Interface/DatabaseVersion.h"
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
    SQLBIGINT from = lastRowVersion;
    SQLBIGINT to = GetDatabaseTimestamp(connection);
    ODBCStatement statement(connection);
    for (SQLUSMALLINT parameter = 1; parameter <= 4; ++parameter) {
        SQLBIGINT* value = (parameter % 2 == 1) ? &from : &to;
        statement.CheckReturnCode(SQLBindParameter(statement, parameter, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0,
                                                   0, value, 0, nullptr));
    }
    statement.ExecuteDirect(kActionSitePropertiesQuery);
    SQLINTEGER id = 0, siteID = 0, analysisID = 0, propertyID = 0;
    SQLLEN lengths[4] = {};
    statement.CheckReturnCode(SQLBindCol(statement, 1, SQL_C_SLONG, &id, 0, &lengths[0]));
    statement.CheckReturnCode(SQLBindCol(statement, 2, SQL_C_SLONG, &siteID, 0, &lengths[1]));
    statement.CheckReturnCode(SQLBindCol(statement, 3, SQL_C_SLONG, &analysisID, 0, &lengths[2]));
    statement.CheckReturnCode(SQLBindCol(statement, 4, SQL_C_SLONG, &propertyID, 0, &lengths[3]));
    while (statement.Fetch()) {
        properties[static_cast<std::uint32_t>(id)] = RetrievedPropertyID{siteID, analysisID, propertyID};
    }
    statement.CloseCursor();
    lastRowVersion = to;
    lock.End();
}
