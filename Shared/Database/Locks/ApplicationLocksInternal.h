#pragma once
// The parts of ApplicationLocks that only its own file and its tests use; not for
// other production code.

#include "Database/Locks/ApplicationLocks.h"

// Requests a lock with "{? = CALL sp_getapplock( ?, ?, ?, ? )}" and returns the
// function's result. A time-out of 0 does not wait, -1 waits without limit,
// none waits as the session's lock_timeout allows. A transaction lock needs a
// transaction (autocommit off): in autocommit mode it ends with the call.
// Failures of the call itself throw the layer's exceptions.
int GetApplicationLock(SQLHDBC connection, const std::string& resource, const std::string& mode,
                       const std::string& owner, std::optional<int> timeoutMilliseconds);

// Gives back one grant of a session lock with
// "{? = CALL sp_releaseapplock( ?, ? )}": 0, or -999 when none was held.
int ReleaseApplicationLock(SQLHDBC connection, const std::string& resource, const std::string& owner);
