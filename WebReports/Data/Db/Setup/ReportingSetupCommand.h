#pragma once
// The vntreportingdbsetup command: creates the web-reports server's reporting
// database schema, refreshes a current one or upgrades one of the version
// before (ReportingSchema.h), as vntdbsetup does for the server database.
//
//   vntreportingdbsetup [database options] [--create-database [--admin-database NAME]]
//
// The database options are those of every database tool (DatabaseOptions.h).
// Exit status: 0 created, refreshed or upgraded, 1 a database failure, 2 a usage error,
// 3 a reporting database of another version (left untouched).

#include <ostream>
#include <string>
#include <vector>

int RunReportingSetup(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
