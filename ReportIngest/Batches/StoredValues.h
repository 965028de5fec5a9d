#pragma once
// The ranges of the database columns that a report's numbers and times go
// into (Shared/Database/Schema/sql/Tables.sql): object ids are integer,
// action try and retry counts smallint, times timestamp(3), bound through
// ODBC's timestamp structure, which takes the years 1815 to 9999. A report
// holding a value past its column is refused as that report's own failure,
// with a line naming the value, rather than stored as another number (an
// action id 4294967295 as -1) or failing the write of its whole file.

#include <sql.h>
#include <sqltypes.h>

#include <cstdint>
#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Instant.h"

// A value of a report that its database column cannot hold.
class ValueBeyondDatabase : public ExceptionPL {
public:
    // "The report's WHAT VALUE is beyond what the database holds (RANGE)."
    ValueBeyondDatabase(const std::string& what, const std::string& value, const std::string& range);
};

// The value as an integer column holds it; ValueBeyondDatabase naming `what`
// past 2147483647.
std::int32_t StoredInteger(std::uint32_t value, const char* what);

// The value as a smallint column holds it; ValueBeyondDatabase past 32767.
std::int16_t StoredSmallInteger(std::uint32_t value, const char* what);

// The instant at offset 0 as a timestamp parameter; ValueBeyondDatabase
// naming `what` when its year in UTC lies outside 1815 to 9999.
TIMESTAMP_STRUCT StoredTimeStamp(Instant instant, const char* what);
