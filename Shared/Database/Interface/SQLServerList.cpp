/*
 * Asks the ODBC driver for servers in two SQLBrowseConnect rounds, one to learn the length of the
 * answer and one to fetch it, then cuts the names out of the text. A driver that cannot browse
 * ends the constructor early with an empty list, while other errors throw.
 */
#include "Database/Interface/SQLServerList.h"

#include <sqlext.h>

#include "Database/Interface/ODBCDiagnostics.h"
#include "Database/Interface/ODBCHandles.h"
#include "Database/Interface/SQLServerListInternal.h"

namespace {

// SQLSTATEs of a driver that does not offer browsing (ODBC 3 and ODBC 2 forms).
bool MeansBrowsingUnsupported(SQLHDBC connection) {
    const std::string state = ReadODBCDiagnostic(connection, SQL_HANDLE_DBC).sqlState;
    return state == "HYC00" || state == "S1C00" || state == "IM001";
}

// One SQLBrowseConnect round; false when the driver cannot browse.
bool Browse(SQLHDBC connection, std::string& input, std::string* output, SQLSMALLINT& length) {
    SQLCHAR* outputBuffer = output ? reinterpret_cast<SQLCHAR*>(output->data()) : nullptr;
    const SQLSMALLINT outputSize = output ? static_cast<SQLSMALLINT>(output->size()) : 0;
    // SQL_NTS relies on the terminator that std::string keeps after its characters.
    const SQLRETURN code = SQLBrowseConnect(connection, reinterpret_cast<SQLCHAR*>(input.data()), SQL_NTS, outputBuffer,
                                            outputSize, &length);
    // The normal answer: the driver wants more attributes and lists the possible values in the
    // output.
    if (code == SQL_NEED_DATA) return true;
    if (code == SQL_ERROR && MeansBrowsingUnsupported(connection)) return false;
    CheckODBCReturn(code, connection, SQL_HANDLE_DBC);
    return true;
}

}  // namespace

// "Server={a,b};" gives a and b, and "Server={}" gives one empty name, because the loop adds a
// name before it looks for the end.
std::vector<std::string> ParseBrowsedServerNames(std::string_view browseOutput) {
    std::vector<std::string> names;
    const std::string_view marker = "Server={";
    const std::size_t start = browseOutput.find(marker);
    if (start == std::string_view::npos) return names;
    const std::size_t first = start + marker.size();
    const std::size_t end = browseOutput.find('}', first);
    if (end == std::string_view::npos) return names;
    std::string_view list = browseOutput.substr(first, end - first);
    for (;;) {
        const std::size_t comma = list.find(',');
        names.emplace_back(list.substr(0, comma));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return names;
}

SQLServerList::SQLServerList(const ODBCEnvironment& environment, const std::string& browseInput) {
    SQLHDBC handle = SQL_NULL_HDBC;
    const SQLRETURN allocated = SQLAllocHandle(SQL_HANDLE_DBC, environment.GetHandle(), &handle);
    // Owned before the check, so that a throw does not leak an allocated handle.
    if (handle != SQL_NULL_HDBC) connection_ = std::make_unique<AutoODBCDatabaseHandle>(handle);
    CheckODBCReturn(allocated, environment.GetHandle(), SQL_HANDLE_ENV);

    std::string input(browseInput);
    SQLSMALLINT length = 0;
    if (!Browse(handle, input, nullptr, length)) return;
    // The length reported leaves out the terminator, for which the driver needs one more byte.
    std::string output(static_cast<std::size_t>(length) + 1, '\0');
    if (!Browse(handle, input, &output, length)) return;
    // Going through c_str() ends the text at its first NUL.
    names_ = ParseBrowsedServerNames(output.c_str());
}

// Defined here, where AutoODBCDatabaseHandle is complete; the header only declares it.
SQLServerList::SQLServerList(SQLServerList&&) noexcept = default;

SQLServerList::~SQLServerList() {
    // Ends an unfinished browse before the handle's owner is destroyed. A list that was moved from
    // has no connection left.
    if (connection_) SQLDisconnect(connection_->Get());
    names_.clear();
}
