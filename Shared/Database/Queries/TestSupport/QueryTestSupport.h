#pragma once
// A test with a database of its own holding the server schema, this server's
// identity row (server 0) and the action site ("ActionSite", SiteID 1), for
// the tests of the query functions.

#include <cstdint>
#include <string>

#include "Database/Schema/SchemaTestSupport.h"

class QueryDatabaseTest : public SchemaDatabaseTest {
protected:
    void SetUp() override;

    // A subscribed site of the name (decorated as given) and URL.
    void AddSite(std::int32_t siteID, const std::string& sitename, const std::string& url, bool deleted = false);
    // Another connection as the same role.
    std::unique_ptr<DatabaseConnection> Connect() const { return role_->Connect(); }
    SQLHDBC Handle() const { return connection_->GetODBCHandle(); }
};
