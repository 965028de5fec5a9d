#pragma once
// The vntdb command: runs SQL through the database layer and prints the rows.
//
//   vntdb [options] [SQL ...]
//
// The SQL is the arguments joined by blanks, or standard input when there are
// none (or the one argument "-"). Options:
//   --dsn NAME             connect through this data source
//   --driver NAME          connect through this driver instead ...
//   --server HOST[,PORT]   ... to this server
//   --database NAME        the database to use
//   --user NAME            the login
//   --password-file FILE   the password is the file's first line
//   --application NAME     the name the server shows for the session
//   --timeout SECONDS      how long one statement may run (0: no limit)
//   --separator TEXT       between columns (default a tab)
//   --no-header            no line of column names
//   --help
// Without --dsn and --driver the project's private instance is used, as
// scripts/db-env describes it: VNT_DB_DSN, VNT_DB_NAME and VNT_DB_USER. The
// password is read from --password-file, else from VNT_DB_PASSWORD.
//
// Exit status: 0 success, 1 a database failure (its message on the error
// stream), 2 a usage error.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

int RunDatabaseQuery(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err);
