#pragma once
// Named application locks on the server database (README.md): the functions
// sp_getapplock and sp_releaseapplock, which ApplicationLocks.sql defines on
// the server's advisory locks, and calls of them through ODBC. Locks exclude
// only other holders of the same name in the same database.

#include <sql.h>

#include <optional>
#include <string>
#include <string_view>

// The text of ApplicationLocks.sql, built into the program.
extern const std::string_view kApplicationLocksScript;

// Installs the functions into the connection's current schema, or into the
// schema named (replacing older ones).
void InstallApplicationLocks(SQLHDBC connection);
void InstallApplicationLocks(SQLHDBC connection, const std::string& schema);

// The results of sp_getapplock and sp_releaseapplock.
inline constexpr int kApplicationLockGranted = 0;
inline constexpr int kApplicationLockGrantedAfterWait = 1;
inline constexpr int kApplicationLockTimedOut = -1;
inline constexpr int kApplicationLockCancelled = -2;
inline constexpr int kApplicationLockDeadlock = -3;
inline constexpr int kApplicationLockInvalidRequest = -999;
inline constexpr int kApplicationLockReleased = 0;

// Lock modes and owners as the functions take them.
inline constexpr const char* kApplicationLockShared = "Shared";
inline constexpr const char* kApplicationLockExclusive = "Exclusive";
inline constexpr const char* kApplicationLockOwnerTransaction = "Transaction";
inline constexpr const char* kApplicationLockOwnerSession = "Session";
