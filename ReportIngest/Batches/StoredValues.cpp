/*
 * Converts a report's unsigned numbers and instants to the types bound to the database, raising
 * ValueBeyondDatabase for what does not fit.
 */
#include "ReportIngest/Batches/StoredValues.h"

#include <cstdio>
#include <limits>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Time/ZonedTime.h"

ValueBeyondDatabase::ValueBeyondDatabase(const std::string& what, const std::string& value, const std::string& range)
    : ExceptionPL("The report's " + what + " " + value + " is beyond what the database holds (" + range + ").") {}

std::int32_t StoredInteger(std::uint32_t value, const char* what) {
    constexpr auto kLargest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    // Compared while still unsigned, before the cast could turn a large value negative: 2147483647
    // passes, 2147483648 raises.
    if (value > kLargest) throw ValueBeyondDatabase(what, FormatUnsignedDecimal(value), "at most 2147483647");
    return static_cast<std::int32_t>(value);
}

std::int16_t StoredSmallInteger(std::uint32_t value, const char* what) {
    constexpr auto kLargest = static_cast<std::uint32_t>(std::numeric_limits<std::int16_t>::max());
    // The same test against the 16-bit limit: 32767 passes, 32768 raises.
    if (value > kLargest) throw ValueBeyondDatabase(what, FormatUnsignedDecimal(value), "at most 32767");
    return static_cast<std::int16_t>(value);
}

TIMESTAMP_STRUCT StoredTimeStamp(Instant instant, const char* what) {
    // Offset 0 makes the year that is checked the UTC year, whatever zone the report came from.
    const ZonedTime utc = ZonedTime::FromInstant(instant, 0);
    try {
        // The conversion itself checks the range; only its InvalidSQLTimeStampError is translated,
        // and other exceptions pass through unchanged.
        return ConvertToSQLTimeStamp(utc);
    } catch (const InvalidSQLTimeStampError&) {
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", static_cast<int>(utc.year), utc.month,
                      utc.day, utc.hour, utc.minute, utc.second);
        throw ValueBeyondDatabase(what, text, "the years 1815 to 9999");
    }
}
