#pragma once
// The database driver's timestamp fields and their conversion to the
// program's broken-down date-time.

#include <cstdint>

#include "Sharewell/Time/ZonedTime.h"

// The fields of a database timestamp as the driver delivers them.
struct SQLTimeStamp {
    std::int16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint32_t fraction = 0;  // billionths of a second
};

// The date and time at offset 0; the fraction of a second is dropped. The
// fields are copied as they are: IsValid tells whether they make a date.
ZonedTime ConvertFromSQLTimeStamp(const SQLTimeStamp& stamp);
