/*
 * Converts field by field between the ODBC timestamp and the program's date-time, without zone
 * arithmetic. Reading copies the fields into an SQLTimeStamp and leaves the rest to the overload
 * for that type. Writing checks the ranges first and then fills the structure through
 * MakeSQLTimeStamp, which checks nothing.
 */
#include "Database/Interface/ODBCTimeStamp.h"

#include <cstdio>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCTimeStampInternal.h"
#include "Sharewell/Time/SQLTimeStamp.h"

ZonedTime ConvertFromSQLTimeStamp(const TIMESTAMP_STRUCT& stamp) {
    SQLTimeStamp fields;
    fields.year = stamp.year;
    fields.month = stamp.month;
    fields.day = stamp.day;
    fields.hour = stamp.hour;
    fields.minute = stamp.minute;
    fields.second = stamp.second;
    fields.fraction = stamp.fraction;
    // The argument's type selects the other overload, so this does not call itself.
    return ConvertFromSQLTimeStamp(fields);
}

TIMESTAMP_STRUCT ConvertToSQLTimeStamp(const ZonedTime& time) {
    // Checked before the narrowing casts: 1814 and 10000 throw, 1815 and 9999 pass.
    if (!time.IsValid() || time.year < 1815 || time.year > 9999 || time.month > 12 || time.day >= 32) {
        throw InvalidSQLTimeStampError();
    }
    return MakeSQLTimeStamp(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

TIMESTAMP_STRUCT MakeSQLTimeStamp(int year, int month, int day, int hour, int minute, int second) {
    TIMESTAMP_STRUCT stamp{};
    stamp.year = static_cast<SQLSMALLINT>(year);
    stamp.month = static_cast<SQLUSMALLINT>(month);
    stamp.day = static_cast<SQLUSMALLINT>(day);
    stamp.hour = static_cast<SQLUSMALLINT>(hour);
    stamp.minute = static_cast<SQLUSMALLINT>(minute);
    stamp.second = static_cast<SQLUSMALLINT>(second);
    stamp.fraction = 0;
    return stamp;
}

std::string FormatSQLTimeStampToSecond(const TIMESTAMP_STRUCT& stamp) {
    char buffer[48];
    // Even the widest field values need only 37 bytes with the terminator.
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02u:%02u:%02u", static_cast<int>(stamp.year),
                  static_cast<unsigned>(stamp.month), static_cast<unsigned>(stamp.day),
                  static_cast<unsigned>(stamp.hour), static_cast<unsigned>(stamp.minute),
                  static_cast<unsigned>(stamp.second));
    return buffer;
}
