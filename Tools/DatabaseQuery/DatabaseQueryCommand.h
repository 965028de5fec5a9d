#pragma once
// The vntdb command: runs SQL through the database layer and prints the rows.
//
//   vntdb [options] [SQL ...]
//
// The SQL is the arguments joined by blanks, or standard input when there are
// none (or the one argument "-"). Options: the connection options of
// Database/Interface/DatabaseOptions.h (by default the project's private
// instance as scripts/db-env describes it), and
//   --application NAME     the name the server shows for the session
//   --timeout SECONDS      how long one statement may run (0: no limit)
//   --separator TEXT       between columns (default a tab)
//   --no-header            no line of column names
//   --help
//
// Exit status: 0 success, 1 a database failure (its message on the error
// stream), 2 a usage error.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

int RunDatabaseQuery(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err);
