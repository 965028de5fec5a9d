/*
 * Writes an instant as a UTC date text with fixed English names, so the result does not depend on
 * the locale. The public functions all lead to FormatTimeText, which builds the text in a local
 * array and copies it out only once it is known to fit.
 */
#include "Sharewell/Time/HTTPDate.h"

#include <cstdio>
#include <cstring>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/HTTPDateInternal.h"
#include "Sharewell/Time/ZonedTime.h"

namespace {
// Sunday comes first, matching the index that GetWeekday gives.
constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

bool FormatTimeText(Instant instant, MutableData buffer, bool withWeekday) {
    const ZonedTime time = ZonedTime::FromInstant(instant, 0);
    // %04d sets only a minimum width: year 10000 would take five digits and a negative year a
    // sign.
    if (time.year < 0 || time.year > 9999) return false;
    char text[96];  // room for any int fields; the checks above keep them short
    int length = withWeekday ? std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                                             kWeekdays[time.GetWeekday()], time.day, kMonths[time.month - 1],
                                             static_cast<int>(time.year), time.hour, time.minute, time.second)
                             : std::snprintf(text, sizeof text, "%02d %s %04d %02d:%02d:%02d +0000", time.day,
                                             kMonths[time.month - 1], static_cast<int>(time.year), time.hour,
                                             time.minute, time.second);
    // An equal length is refused too, as the NUL needs a byte: the 29 characters with weekday need
    // a buffer of 30.
    if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) return false;
    std::memcpy(buffer.begin, text, static_cast<std::size_t>(length) + 1);
    return true;
}

bool FormatCurrentTimeText(MutableData buffer, bool withWeekday) {
    return FormatTimeText(GetCurrentInstant(), buffer, withWeekday);
}

bool FormatHTTPDate(MutableData buffer, bool withWeekday) { return FormatCurrentTimeText(buffer, withWeekday); }

std::string FormatHTTPDate(Instant instant) {
    char text[64];
    // The array has ample room for 29 characters and the NUL, which leaves the year as the reason
    // for a refusal.
    if (!FormatTimeText(instant, MutableData(text, sizeof text), true)) throw DataOverflow();
    return text;
}
