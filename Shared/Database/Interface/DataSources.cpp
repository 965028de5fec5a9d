#include "Database/Interface/DataSources.h"

#include <dlfcn.h>
#include <sqlext.h>

#include <array>
#include <mutex>

#include "Sharewell/Base/TextCompare.h"

namespace {

bool Same(std::string_view a, std::string_view b) {
    return EqualsIgnoringCase(ConstData(a.data(), a.size()), ConstData(b.data(), b.size()));
}

// SQLGetPrivateProfileString of the driver manager's installer library,
// bound once at the first use; null when the library or the function is
// missing.
using ProfileStringFunction = int (*)(const char* section, const char* entry, const char* fallback, char* buffer,
                                      int bufferSize, const char* fileName);

ProfileStringFunction BindProfileString() {
    static std::once_flag once;
    static ProfileStringFunction function = nullptr;
    std::call_once(once, [] {
        for (const char* library : {"libodbcinst.so.2", "libodbcinst.so"}) {
            // The library stays loaded for the life of the process.
            if (void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL)) {
                function = reinterpret_cast<ProfileStringFunction>(dlsym(handle, "SQLGetPrivateProfileString"));
                if (function) return;
            }
        }
    });
    return function;
}

}  // namespace

CDSNCollection::CDSNCollection() {
    lastReturnCode_ = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_);
    if (lastReturnCode_ != SQL_SUCCESS) {
        lastError_ = "SQLAllocHandle failed";
        environment_ = SQL_NULL_HENV;
        return;
    }
    lastReturnCode_ = SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION,
                                    reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(SQL_OV_ODBC3)), 0);
    if (lastReturnCode_ != SQL_SUCCESS) lastError_ = "SQLSetEnvAttr failed to set ODBC version";
}

CDSNCollection::~CDSNCollection() {
    if (environment_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

bool CDSNCollection::First(std::string& name, int type) {
    SQLUSMALLINT direction = 0;
    switch (type) {
        case SystemDSN: direction = SQL_FETCH_FIRST_SYSTEM; break;
        case UserDSN: direction = SQL_FETCH_FIRST_USER; break;
        case AllDSN: direction = SQL_FETCH_FIRST; break;
        default:
            lastError_ = "Unknown DSN type";
            lastReturnCode_ = -1;
            return false;
    }
    const SQLRETURN code = Fetch(name, direction);
    return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO;
}

bool CDSNCollection::Next(std::string& name) {
    const SQLRETURN code = Fetch(name, SQL_FETCH_NEXT);
    return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO;
}

SQLRETURN CDSNCollection::Fetch(std::string& name, SQLUSMALLINT direction) {
    std::array<SQLCHAR, 128> server{};
    std::array<SQLCHAR, 128> description{};
    SQLSMALLINT serverLength = 0;
    SQLSMALLINT descriptionLength = 0;
    lastReturnCode_ = SQLDataSources(environment_, direction, server.data(), server.size(), &serverLength,
                                     description.data(), description.size(), &descriptionLength);
    switch (lastReturnCode_) {
        case SQL_SUCCESS:
        case SQL_SUCCESS_WITH_INFO: name.assign(reinterpret_cast<const char*>(server.data())); break;
        case SQL_NO_DATA: lastError_ = "No more DSNs to enumerate"; break;
        case SQL_INVALID_HANDLE: lastError_ = "Invalid Handle"; break;
        case SQL_ERROR: {
            std::array<SQLCHAR, 6> state{};
            std::array<SQLCHAR, 128> message{};
            SQLINTEGER native = 0;
            SQLSMALLINT messageLength = 0;
            SQLGetDiagRec(SQL_HANDLE_ENV, environment_, 1, state.data(), &native, message.data(), message.size(),
                          &messageLength);
            lastError_ = std::string("SQL_ERROR: ") + reinterpret_cast<const char*>(state.data()) + ":" +
                         reinterpret_cast<const char*>(message.data());
            break;
        }
        default: lastError_ = "Unknown ERROR"; break;
    }
    return lastReturnCode_;
}

std::string GetDSNProfileString(const std::string& dataSourceName, const std::string& entry,
                                const std::string& fallback) {
    const ProfileStringFunction function = BindProfileString();
    if (!function) return {};
    std::array<char, 1024> buffer{};
    const int length = function(dataSourceName.c_str(), entry.c_str(), fallback.c_str(), buffer.data(),
                                static_cast<int>(buffer.size()), "ODBC.INI");
    if (length <= 0) return {};
    return std::string(buffer.data());
}

bool IsDataSourceDefined(const std::string& dataSourceName) {
    return !dataSourceName.empty() && !GetDSNProfileString(dataSourceName, "Driver", "").empty();
}

bool IsTrustedConnectionDSN(const std::string& dataSourceName) {
    if (dataSourceName.empty()) return false;
    return Same(GetDSNProfileString(dataSourceName, "Trusted_Connection", "No"), "Yes");
}

std::string GetDSNServer(const std::string& dataSourceName) {
    // The PostgreSQL driver's data sources name their server "Servername".
    std::string server = GetDSNProfileString(dataSourceName, "Server", "");
    if (server.empty()) server = GetDSNProfileString(dataSourceName, "Servername", "");
    return server;
}

bool IsLocalServerName(std::string_view serverName) {
    for (const char* local : {"(local)", ".", "localhost", "127.0.0.1"}) {
        if (Same(serverName, local)) return true;
    }
    return false;
}
