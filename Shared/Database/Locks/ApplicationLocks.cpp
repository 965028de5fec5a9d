#include "Database/Locks/ApplicationLocks.h"

#include "Database/Locks/ApplicationLockCall.h"
#include "Database/Locks/ApplicationLocksInternal.h"
#include "Database/RowVersion/SQLScript.h"

namespace {

// The sizes the procedures declare: names up to 255 characters, modes and
// owners up to 32.
constexpr SQLULEN kResourceSize = 255;
constexpr SQLULEN kWordSize = 32;

}  // namespace

void InstallApplicationLocks(SQLHDBC connection) { InstallApplicationLocks(connection, GetCurrentSchema(connection)); }

void InstallApplicationLocks(SQLHDBC connection, const std::string& schema) {
    RunSQLScript(connection, kApplicationLocksScript, schema);
}

int GetApplicationLock(SQLHDBC connection, const std::string& resource, const std::string& mode,
                       const std::string& owner, std::optional<int> timeoutMilliseconds) {
    ApplicationLockCall call(connection);
    call.AddText(resource, kResourceSize);
    call.AddText(mode, kWordSize);
    call.AddText(owner, kWordSize);
    call.AddInteger(timeoutMilliseconds);
    return call.Execute("{? = CALL sp_getapplock( ?, ?, ?, ? )}");
}

int ReleaseApplicationLock(SQLHDBC connection, const std::string& resource, const std::string& owner) {
    ApplicationLockCall call(connection);
    call.AddText(resource, kResourceSize);
    call.AddText(owner, kWordSize);
    return call.Execute("{? = CALL sp_releaseapplock( ?, ? )}");
}
