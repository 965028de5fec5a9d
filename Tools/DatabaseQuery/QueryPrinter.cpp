#include "Tools/DatabaseQuery/QueryPrinter.h"

#include <sqlext.h>

#include <array>
#include <vector>

#include "Database/Interface/ODBCDiagnostics.h"
#include "Database/Interface/ODBCStatement.h"

namespace {

struct Column {
    std::string name;
    bool binary = false;
};

std::string Escaped(const std::string& value) {
    std::string text;
    for (char c : value) {
        switch (c) {
            case '\\': text += "\\\\"; break;
            case '\t': text += "\\t"; break;
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            default: text += c;
        }
    }
    return text;
}

std::string Hexadecimal(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "0x";
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::vector<Column> DescribeColumns(ODBCStatement& statement, SQLSMALLINT count) {
    std::vector<Column> columns;
    for (SQLUSMALLINT number = 1; number <= count; ++number) {
        std::array<SQLCHAR, 256> name{};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        statement.CheckReturnCode(SQLDescribeCol(statement, number, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                                 &nameLength, &type, &size, &digits, &nullable));
        Column column;
        column.name = reinterpret_cast<const char*>(name.data());
        column.binary = type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
        columns.push_back(column);
    }
    return columns;
}

void PrintRows(ODBCStatement& statement, SQLSMALLINT count, std::ostream& out, const QueryPrintOptions& options) {
    const std::vector<Column> columns = DescribeColumns(statement, count);
    if (options.header) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            out << (i ? options.separator : "") << Escaped(columns[i].name);
        }
        out << '\n';
    }
    while (statement.Fetch()) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            std::string value;
            const auto number = static_cast<SQLUSMALLINT>(i + 1);
            const long length = statement.GetStringData(number, value, columns[i].binary ? SQL_C_BINARY : SQL_C_CHAR);
            out << (i ? options.separator : "");
            if (length < 0) {
                out << "NULL";
            } else {
                out << (columns[i].binary ? Hexadecimal(value) : Escaped(value));
            }
        }
        out << '\n';
    }
}

}  // namespace

void PrintQueryResults(SQLHDBC connection, const std::string& sql, std::ostream& out,
                       const QueryPrintOptions& options) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect(sql);
    for (;;) {
        SQLSMALLINT count = 0;
        statement.CheckReturnCode(SQLNumResultCols(statement, &count));
        if (count > 0) {
            PrintRows(statement, count, out, options);
        } else {
            out << statement.GetRowCount() << " rows affected\n";
        }
        const SQLRETURN more = SQLMoreResults(statement);
        if (more == SQL_NO_DATA) break;
        statement.CheckReturnCode(more);
    }
}
