#pragma once
// The vntdbsetup command: creates a server database's schema, or brings an
// existing one to the current schema, with the same code the administration
// tool's install and upgrade modes use.
//
//   vntdbsetup [options]
//
// Options:
//   --dsn NAME             connect through this data source
//   --driver NAME          connect through this driver instead ...
//   --server HOST[,PORT]   ... to this server
//   --database NAME        the database to set up
//   --user NAME            the login
//   --password-file FILE   the password is the file's first line
//   --create-database      first create the database named by --database,
//                          connected to the server's general database (the
//                          one --admin-database names, default "postgres"
//                          for the driver form, the data source's otherwise)
//   --admin-database NAME  see --create-database
//   --server-id N          a new database takes server ID N (0 to 127)
//                          instead of 0, as when joining a replication set
//   --quiet                no message for a refused version
//   --help
// Without --dsn and --driver the project's private instance is used, as
// scripts/db-env describes it (VNT_DB_DSN, VNT_DB_NAME, VNT_DB_USER); the
// password comes from --password-file, else from VNT_DB_PASSWORD.
//
// Output: the writer's log lines and the final status on standard output.
// Exit status: 0 created or brought up to date, 1 a database failure (its
// message on the error stream), 2 a usage error, 3 a database of a version
// this code cannot upgrade (left untouched).

#include <ostream>
#include <string>
#include <vector>

int RunDatabaseSetup(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
