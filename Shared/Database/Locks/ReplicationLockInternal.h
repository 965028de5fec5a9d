#pragma once
// The parts of ReplicationLock that only its own file and its tests use; not for
// other production code.

#include "Database/Locks/ReplicationLock.h"

// Gives one grant of the lock back ("{? = CALL sp_releaseapplock( ?, 'Session' )}");
// the result is not examined. ODBC failures throw.
void ReleaseReplicationLock(SQLHDBC connection, const std::string& name);
