#pragma once
// The parts of ODBCTimeStamp that only its own file and its tests use; not for
// other production code.

#include "Database/Interface/ODBCTimeStamp.h"

// The fields as given, with a fraction of 0 (no check).
TIMESTAMP_STRUCT MakeSQLTimeStamp(int year, int month, int day, int hour, int minute, int second);
