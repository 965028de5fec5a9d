#pragma once
// The vntdbsetup command: creates a server database's schema, or brings an
// existing one to the current schema, with the same code the administration
// tool's install and upgrade modes use.
//
//   vntdbsetup [options]
//
// Options: the connection options of Database/Interface/DatabaseOptions.h
// (--database names the database to set up; by default the project's private
// instance as scripts/db-env describes it), and
//   --create-database      first create the database named by --database,
//                          connected to the server's general database (the
//                          one --admin-database names, default "postgres"
//                          for the driver form, the data source's otherwise)
//   --admin-database NAME  see --create-database
//   --server-id N          a new database takes server ID N (0 to 127)
//                          instead of 0, as when joining a replication set
//   --quiet                no message for a refused version
//   --help
//
// Output: the writer's log lines and the final status on standard output.
// Exit status: 0 created or brought up to date, 1 a database failure (its
// message on the error stream), 2 a usage error, 3 a database of a version
// this code cannot upgrade (left untouched).

#include <ostream>
#include <string>
#include <vector>

int RunDatabaseSetup(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
