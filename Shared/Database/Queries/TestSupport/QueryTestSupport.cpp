/*
 * Prepares the database each query test starts from: the base fixture sets up first, then the
 * schema is written, and only then do the identity row and the site row go in, since the inserts
 * need its tables.
 */
#include "Database/Queries/TestSupport/QueryTestSupport.h"

#include "Database/Interface/ODBCBinding.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaWriter.h"

void QueryDatabaseTest::SetUp() {
    SchemaDatabaseTest::SetUp();
    WriteFreshSchema();
    SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
    AddSite(1, "ActionSite", "http://server:52311/cgi-bin/vngather.exe/actionsite");
}

void QueryDatabaseTest::AddSite(std::int32_t siteID, const std::string& sitename, const std::string& url,
                                bool deleted) {
    ODBCStatement statement(Handle());
    ODBCParameters parameters(statement);
    // The values are added in the order of the question marks in the insert, so the URL goes
    // before the name.
    parameters.Integer(siteID);
    parameters.Text(url);
    parameters.Text(sitename);
    // Cuts the name at its last double underscore: "a__b__c" gives "a__b", while a name without
    // one, or with its last one at the very start as in "__x", stays whole.
    parameters.Text(sitename.substr(0, sitename.rfind("__") == std::string::npos || sitename.rfind("__") == 0
                                           ? sitename.size()
                                           : sitename.rfind("__")));
    parameters.SmallInteger(static_cast<std::int16_t>(deleted ? 1 : 0));
    statement.ExecuteDirect(
        "insert into SITENAMEMAP (SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, "
        "UnsubscribeSMIME, ModificationTime, IsDeleted, ManyVersion) "
        "values (?, ?, ?, ?, '', '', '', '2024-01-02 03:04:05', ?, '\\x00000001'::bytea)");
}
