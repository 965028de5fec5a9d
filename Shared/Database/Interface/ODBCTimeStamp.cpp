#include "Database/Interface/ODBCTimeStamp.h"

#include "Database/Interface/ODBCErrors.h"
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
    return ConvertFromSQLTimeStamp(fields);
}

TIMESTAMP_STRUCT ConvertToSQLTimeStamp(const ZonedTime& time) {
    if (!time.IsValid() || time.year < 1815 || time.year > 9999 || time.month > 12 || time.day >= 32) {
        throw InvalidSQLTimeStampError();
    }
    TIMESTAMP_STRUCT stamp{};
    stamp.year = static_cast<SQLSMALLINT>(time.year);
    stamp.month = static_cast<SQLUSMALLINT>(time.month);
    stamp.day = static_cast<SQLUSMALLINT>(time.day);
    stamp.hour = static_cast<SQLUSMALLINT>(time.hour);
    stamp.minute = static_cast<SQLUSMALLINT>(time.minute);
    stamp.second = static_cast<SQLUSMALLINT>(time.second);
    stamp.fraction = 0;
    return stamp;
}
