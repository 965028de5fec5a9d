#pragma once
// Creating and refreshing the reporting database's schema (ReportingSchema.sql).
//
// A database without a DBINFO table, or with an empty one, is new: it gets
// every table, index, counter and routine, and the version 17. A database at
// version 17 is refreshed: what is missing is added, nothing is changed or
// dropped. One at version 15 or 16 is upgraded the same way (a version 15's
// stored reports get the column of their HTML's author, empty: nobody's;
// both get the table of the places users logged in from, empty) and then
// has the version 17. Any other version is refused and left untouched.
// Everything runs in one transaction.

#include <string>

class DatabaseConnection;

enum class ReportingSchemaOutcome { Created, Refreshed, Upgraded, Refused };

// The version the schema script makes, and the oldest one it upgrades.
inline constexpr int kReportingSchemaVersion = 17;
inline constexpr int kOldestUpgradableReportingSchemaVersion = 15;

struct ReportingSchemaResult {
    ReportingSchemaOutcome outcome = ReportingSchemaOutcome::Refused;
    std::string foundVersion;  // "" for a new database
    std::string refusalMessage;
};

ReportingSchemaResult UpgradeReportingDatabase(DatabaseConnection& connection);
// The text of ReportingSchema.sql.
const std::string& GetReportingSchemaScript();
