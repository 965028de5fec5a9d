#pragma once
// Creating and refreshing the reporting database's schema (ReportingSchema.sql).
//
// A database without a DBINFO table, or with an empty one, is new: it gets
// every table, index, counter and routine, and the version 15. A database at
// version 15 is refreshed: what is missing is added, nothing is changed or
// dropped. Any other version is refused and left untouched. Everything runs
// in one transaction.

#include <string>

class DatabaseConnection;

enum class ReportingSchemaOutcome { Created, Refreshed, Refused };

struct ReportingSchemaResult {
    ReportingSchemaOutcome outcome = ReportingSchemaOutcome::Refused;
    std::string foundVersion;  // "" for a new database
    std::string refusalMessage;
};

ReportingSchemaResult UpgradeReportingDatabase(DatabaseConnection& connection);
// The text of ReportingSchema.sql.
const std::string& GetReportingSchemaScript();
