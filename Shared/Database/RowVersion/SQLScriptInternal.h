#pragma once
// The parts of SQLScript that only its own file and its tests use; not for
// other production code.

#include "Database/RowVersion/SQLScript.h"

// The statements of a script, each without its ";" and without the blanks
// around it; statements of nothing but comments and blanks are left out. A ";"
// inside a quoted text, a quoted name, a dollar-quoted body or a comment
// does not end a statement.
std::vector<std::string> SplitSQLScript(std::string_view script);
