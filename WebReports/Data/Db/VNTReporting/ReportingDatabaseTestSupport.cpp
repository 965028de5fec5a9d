/*
 * Builds the database of one test and gives the tests plain SQL access to it, on a connection
 * separate from the ones the tested object leases.
 */
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "WebReports/Data/Db/Schema/ReportingSchema.h"

ReportingDatabaseFixture::ReportingDatabaseFixture() {
    connection_ = role_.Connect();
    // Must come before the object below is made, since its connect checks the version that this
    // writes.
    UpgradeReportingDatabase(*connection_);
    connectionString_ = connection_->BuildConnectionString();
    database_ = std::make_unique<WebReportsODBCDatabase>(connectionString_);
}

void ReportingDatabaseFixture::Execute(const std::string& sql) {
    ExecuteSQLStatement(connection_->GetODBCHandle(), sql);
}

std::string ReportingDatabaseFixture::QueryText(const std::string& sql) {
    ODBCStatement statement(connection_->GetODBCHandle());
    statement.ExecuteDirect(sql);
    ODBCColumnReader columns(statement);
    // Only the first column of the first row is read; no row gives an empty text.
    if (!columns.Fetch()) return std::string();
    return columns.OptionalText().value_or("");
}
