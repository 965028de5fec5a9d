/*
 * Fills a ZonedTime field by field from the driver's timestamp, without checking or normalising a
 * value.
 */
#include "Sharewell/Time/SQLTimeStamp.h"

ZonedTime ConvertFromSQLTimeStamp(const SQLTimeStamp& stamp) {
    ZonedTime time;
    time.year = stamp.year;
    time.month = stamp.month;
    time.day = stamp.day;
    time.hour = stamp.hour;
    time.minute = stamp.minute;
    time.second = stamp.second;
    time.offset = 0;
    return time;
}
