/*
 * Turns an ODBC return code into a plain return, a debug log line or an exception. CheckODBCReturn
 * is the entry: it settles the codes that need no details itself and hands errors and successes
 * with a message to ReportODBCDiagnostics, which reads the handle's first record. For an error,
 * ThrowODBCDiagnostic then picks the exception by SQLSTATE, native number and message text, and
 * the order of its tests matters. The record must be read before another ODBC call on the same
 * handle, since that call discards it.
 */
#include "Database/Interface/ODBCDiagnostics.h"

#include <sqlext.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogStream.h"

namespace {

// The size is passed to the driver as an SQLSMALLINT, so it must stay below 32768.
constexpr std::size_t kMessageBufferSize = 8192;

// substr stops at the end of the text, so a text shorter than the prefix, even an empty one,
// simply does not match.
bool StartsWith(const std::string& text, std::string_view prefix) {
    return std::string_view(text).substr(0, prefix.size()) == prefix;
}

bool IsOneOf(const std::string& state, std::initializer_list<std::string_view> states) {
    for (std::string_view candidate : states) {
        if (state == candidate) return true;
    }
    return false;
}

bool MeansConnectionLost(const ODBCDiagnostic& diagnostic) {
    const std::string& state = diagnostic.sqlState;
    // 37000 and 01000 are broad states, so they count as a lost connection only together with one
    // native number; 01000 alone is a general warning.
    return StartsWith(state, "08") || (state == "37000" && diagnostic.nativeError == 4060) ||
           (state == "01000" && diagnostic.nativeError == 10054) ||
           IsOneOf(state, {"57P01", "57P02", "57P04", "57P05", "3D000"});
}

// A server that is starting up, recovering or not yet taking connections
// refuses a new login with 57P03; the driver reports that as a failed
// connection (08001) carrying the server's text.
bool ReportsServerNotReady(const ODBCDiagnostic& diagnostic) {
    if (!StartsWith(diagnostic.sqlState, "08")) return false;
    for (std::string_view text : {"the database system is starting up", "the database system is in recovery mode",
                                  "the database system is not yet accepting connections"}) {
        // The text is searched for anywhere in the message because the driver may put words of its
        // own around it.
        if (diagnostic.message.find(text) != std::string::npos) return true;
    }
    return false;
}

// psqlODBC finds a dead connection while it prepares or sends a statement
// and then reports its general state with its own text, not an 08 state.
bool ReportsDeadDriverConnection(const ODBCDiagnostic& diagnostic) {
    // These states cover many unrelated failures, so the state alone proves nothing and the
    // message decides.
    if (!IsOneOf(diagnostic.sqlState, {"S1000", "HY000"})) return false;
    for (std::string_view text :
         {"The connection has been lost", "no connection to the server", "Could not send Query(connection dead)",
          "server closed the connection unexpectedly"}) {
        if (diagnostic.message.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

ODBCDiagnostic ReadODBCDiagnostic(SQLHANDLE handle, SQLSMALLINT handleType) {
    // Five characters of SQLSTATE and the terminating zero.
    std::array<SQLCHAR, 6> state{};
    SQLINTEGER nativeError = 0;
    std::vector<SQLCHAR> message(kMessageBufferSize, 0);
    const SQLRETURN code = SQLGetDiagRec(handleType, handle, 1, state.data(), &nativeError, message.data(),
                                         static_cast<SQLSMALLINT>(message.size()), nullptr);
    ODBCDiagnostic diagnostic;
    // SQL_SUCCESS_WITH_INFO here means the message was cut to fit the buffer, which is still
    // usable. Any other code, such as SQL_NO_DATA when there is no record, gives back the empty
    // diagnostic.
    if (code != SQL_SUCCESS && code != SQL_SUCCESS_WITH_INFO) return diagnostic;
    diagnostic.sqlState = reinterpret_cast<const char*>(state.data());
    diagnostic.nativeError = nativeError;
    diagnostic.message = reinterpret_cast<const char*>(message.data());
    return diagnostic;
}

void ThrowODBCDiagnostic(const ODBCDiagnostic& diagnostic) {
    const std::string& state = diagnostic.sqlState;
    // This has to come before the test for a lost connection: a login refused during startup
    // carries 08001, which that test would also accept.
    if (ReportsServerNotReady(diagnostic)) throw DatabaseRestoringError(diagnostic);
    if (MeansConnectionLost(diagnostic)) throw DatabaseConnectionError(diagnostic);
    if (state == "40001" || state == "40P01") throw DatabaseDeadlockException(diagnostic);
    // Reached when the server's own state comes through instead of being wrapped in an 08 state.
    if (state == "57P03") throw DatabaseRestoringError(diagnostic);
    if (state == "42P01") throw InvalidObjectError(diagnostic);
    if (diagnostic.message.find("General network error. Check your network documentation.") != std::string::npos ||
        ReportsDeadDriverConnection(diagnostic)) {
        throw DatabaseConnectionError(diagnostic);
    }
    // The native number is printed as unsigned, so -1 appears as 4294967295. A duplicate key ends
    // in "(23505:1)".
    throw ODBCException(diagnostic.message + " (" + state + ":" +
                            std::to_string(static_cast<std::uint32_t>(diagnostic.nativeError)) + ")",
                        diagnostic);
}

void ReportODBCDiagnostics(SQLRETURN code, SQLHANDLE handle, SQLSMALLINT handleType) {
    const ODBCDiagnostic diagnostic = ReadODBCDiagnostic(handle, handleType);
    if (code == SQL_SUCCESS_WITH_INFO) {
        // Asking first avoids building a line that no writer would take.
        if (LogManager::IsLogEnabled("debug")) {
            LogStream("debug") << "Successful ODBC call returned message: " << diagnostic.message;
        }
        return;
    }
    ThrowODBCDiagnostic(diagnostic);
}

void CheckODBCReturn(SQLRETURN code, SQLHANDLE handle, SQLSMALLINT handleType) {
    switch (code) {
        case SQL_SUCCESS: return;
        case SQL_SUCCESS_WITH_INFO: ReportODBCDiagnostics(code, handle, handleType); return;
        case SQL_ERROR:
            ReportODBCDiagnostics(code, handle, handleType);
            // A diagnostic always throws; reaching here would mean it did not.
            throw ODBCException("Unknown ODBC Error");
        case SQL_STILL_EXECUTING: throw ODBCException("Still Executing");
        case SQL_NEED_DATA: throw ODBCException("Need Data");
        // The end of a result is an error at this point, so a caller that expects it has to look
        // at the code before calling.
        case SQL_NO_DATA: throw ODBCException("No Data");
        // No record can be read from an invalid handle, so the text is fixed.
        case SQL_INVALID_HANDLE: throw ODBCException("Invalid Handle");
        default: throw ODBCException("Unknown ODBC Error");
    }
}
