#pragma once
// The ODBC timestamp structure and the program's broken-down date-time.

#include <sql.h>
#include <sqltypes.h>

#include <string>

#include "Sharewell/Time/ZonedTime.h"

// Year to second at offset 0; the fraction of a second is dropped.
ZonedTime ConvertFromSQLTimeStamp(const TIMESTAMP_STRUCT& stamp);

// The fields as they stand (the offset is ignored, no zone conversion) with a
// fraction of 0. InvalidSQLTimeStampError unless the time is valid, its year
// lies between 1815 and 9999 and its month and day are in range.
TIMESTAMP_STRUCT ConvertToSQLTimeStamp(const ZonedTime& time);

// "YYYY-MM-DD HH:MM:SS" (to the second, the fraction dropped), as the server
// reads a timestamp in any date style.
std::string FormatSQLTimeStampToSecond(const TIMESTAMP_STRUCT& stamp);
