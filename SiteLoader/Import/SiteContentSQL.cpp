#include "SiteLoader/Import/SiteContentSQL.h"

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Queries/Objects/ObjectRows.h"

void ClearSiteContent(DatabaseConnection& connection, const std::string& decoratedSiteName) {
    ODBCTransaction transaction(connection.GetODBCHandle());
    for (const char* sql :
         {"delete from BLOBFIELDS where Sitename = ?", "delete from EXTERNAL_OBJECT_DEFS where Sitename = ?",
          "delete from VERSIONS where Sitename = ?"}) {
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.Text(DatabaseText(decoratedSiteName), 128);
        statement.ExecuteDirect(sql);
    }
    transaction.Commit();
}

void UpdateSiteVersion(DatabaseConnection& connection, SiteID siteID, std::uint32_t version) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Integer(siteID);
    parameters.Integer(static_cast<std::int32_t>(version));
    statement.ExecuteDirect("{call site_updateVersion( ?, ? )}");
}
