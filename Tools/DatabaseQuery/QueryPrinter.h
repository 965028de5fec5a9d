#pragma once
// Prints the results of an SQL text run through the database layer, for people
// who check a database by hand: per result, a line of column names, then one
// line per row, columns separated by a tab. NULL shows as NULL, binary values
// as 0x and hexadecimal digits, and a backslash, tab, line feed or carriage
// return inside a value as \\, \t, \n or \r, so that every row stays one line.
// A statement without a result shows "<n> rows affected".

#include <sql.h>

#include <ostream>
#include <string>

struct QueryPrintOptions {
    std::string separator = "\t";
    bool header = true;
};

// Runs the text (which may hold several statements) on the connection and
// prints every result; database failures throw the layer's exceptions.
void PrintQueryResults(SQLHDBC connection, const std::string& sql, std::ostream& out,
                       const QueryPrintOptions& options = QueryPrintOptions());
