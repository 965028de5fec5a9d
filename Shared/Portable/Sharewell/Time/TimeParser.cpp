// The time language read here (names of weekdays, months and zones in any
// case; WSP is a blank or a tab):
//
//   time      = *space [ weekday ( "," *WSP | 1*WSP ) ] date 1*WSP clock
//               [ 1*WSP zone ] *space
//   weekday   = "Sun" | "Mon" | "Tue" | "Wed" | "Thu" | "Fri" | "Sat"
//   date      = 1*2DIGIT 1*WSP month 1*WSP 4DIGIT
//   month     = "Jan" | "Feb" | ... | "Dec"
//   clock     = 2DIGIT ":" 2DIGIT [ ":" 2DIGIT ]        ; seconds default to 00
//   zone      = ( "+" | "-" ) 4DIGIT                      ; hhmm, mm below 60
//             | "GMT" | "UT" | "UTC"                      ; offset 0
//   space     = WSP | CR | LF
//   timeOfDay = *space 2DIGIT ":" 2DIGIT ":" 2DIGIT *space  ; ParseTimeOfDay
//
// The weekday is read but not checked against the date. Two-digit years and
// the older HTTP date forms are not part of the language.

#include "Sharewell/Time/TimeParser.h"

#include <optional>

#include "Sharewell/Time/Calendar.h"

namespace {

constexpr const char* kLowerDayNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
constexpr const char* kLowerMonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};

bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }
bool IsSpace(char byte) { return IsBlank(byte) || byte == '\r' || byte == '\n'; }
bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }
bool IsLetter(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }
char LowerCase(char byte) { return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte; }

ConstData TrimSpace(ConstData text) {
    while (!text.empty() && IsSpace(*text.begin)) ++text.begin;
    while (!text.empty() && IsSpace(text.end[-1])) --text.end;
    return text;
}

// A position in the text; each Take either consumes what it names and gives
// true, or leaves the position alone and gives false.
class Cursor {
public:
    explicit Cursor(ConstData text) : next_(text.begin), end_(text.end) {}

    bool AtEnd() const { return next_ == end_; }

    bool Take(char byte) {
        if (AtEnd() || *next_ != byte) return false;
        ++next_;
        return true;
    }

    bool TakeBlanks() {
        const char* start = next_;
        while (!AtEnd() && IsBlank(*next_)) ++next_;
        return next_ != start;
    }

    // From minimum to maximum digits, not followed by a further digit.
    bool TakeNumber(int minimum, int maximum, int& value) {
        const char* start = next_;
        int count = 0;
        int number = 0;
        while (!AtEnd() && IsDigit(*next_) && count < maximum) {
            number = number * 10 + (*next_++ - '0');
            ++count;
        }
        if (count < minimum || (!AtEnd() && IsDigit(*next_))) {
            next_ = start;
            return false;
        }
        value = number;
        return true;
    }

    // A whole run of letters equal, in any case, to one of the names; the
    // index of that name.
    template <std::size_t Count>
    bool TakeName(const char* const (&names)[Count], int& index) {
        const char* start = next_;
        while (!AtEnd() && IsLetter(*next_)) ++next_;
        const std::size_t length = static_cast<std::size_t>(next_ - start);
        for (std::size_t i = 0; i < Count; ++i) {
            std::size_t j = 0;
            while (j < length && names[i][j] != '\0' && LowerCase(start[j]) == names[i][j]) ++j;
            if (j == length && names[i][j] == '\0') {
                index = static_cast<int>(i);
                return true;
            }
        }
        next_ = start;
        return false;
    }

    bool NextIsLetter() const { return !AtEnd() && IsLetter(*next_); }

private:
    const char* next_;
    const char* end_;
};

struct ReadTime {
    ZonedTime time;  // offset 0 when the text has no zone
    bool hasZone = false;
};

[[noreturn]] void Refuse(ConstData text) { throw InvalidTime(DescribeRefusedText("Not a time", text)); }

std::optional<std::int32_t> ReadZone(Cursor& cursor) {
    static constexpr const char* kZoneNames[] = {"gmt", "ut", "utc"};
    int index = 0;
    if (cursor.TakeName(kZoneNames, index)) return 0;
    const bool west = cursor.Take('-');
    if (!west && !cursor.Take('+')) return std::nullopt;
    int hhmm = 0;
    if (!cursor.TakeNumber(4, 4, hhmm) || hhmm % 100 > 59) return std::nullopt;
    const std::int32_t seconds = (hhmm / 100) * 3600 + (hhmm % 100) * 60;
    return west ? -seconds : seconds;
}

// The clock "hh:mm[:ss]" with or without the seconds.
bool ReadClock(Cursor& cursor, bool secondsRequired, ZonedTime& time) {
    if (!cursor.TakeNumber(2, 2, time.hour) || !cursor.Take(':') || !cursor.TakeNumber(2, 2, time.minute)) return false;
    time.second = 0;
    if (cursor.Take(':')) return cursor.TakeNumber(2, 2, time.second);
    return !secondsRequired;
}

void CheckTimeOfDay(const ZonedTime& time, ConstData text) {
    if (time.hour > 23 || time.minute > 59 || time.second > 59)
        throw NoSuchTimeOfDay(DescribeRefusedText("No such time of day", text));
}

ReadTime ReadTimeText(ConstData original) {
    Cursor cursor(TrimSpace(original));
    ReadTime read;
    ZonedTime& time = read.time;
    int index = 0;
    if (cursor.NextIsLetter()) {
        if (!cursor.TakeName(kLowerDayNames, index)) Refuse(original);
        if (cursor.Take(','))
            cursor.TakeBlanks();
        else if (!cursor.TakeBlanks())
            Refuse(original);
    }
    if (!cursor.TakeNumber(1, 2, time.day) || !cursor.TakeBlanks() || !cursor.TakeName(kLowerMonthNames, index) ||
        !cursor.TakeBlanks() || !cursor.TakeNumber(4, 4, time.year) || !cursor.TakeBlanks() ||
        !ReadClock(cursor, false, time))
        Refuse(original);
    time.month = index + 1;
    if (!cursor.AtEnd()) {
        if (!cursor.TakeBlanks()) Refuse(original);
        const std::optional<std::int32_t> offset = ReadZone(cursor);
        if (!offset || !cursor.AtEnd()) Refuse(original);
        time.offset = *offset;
        read.hasZone = true;
    }
    CheckTimeOfDay(time, original);
    if (time.day < 1 || time.day > DaysInMonth(time.year, time.month))
        throw InvalidTime(DescribeRefusedText("No such date", original));
    return read;
}

}  // namespace

ZonedTime ParseZonedTime(ConstData text) {
    const ReadTime read = ReadTimeText(text);
    if (!read.hasZone) throw NoTimeZone(DescribeRefusedText("Time without a time zone", text));
    return read.time;
}

ZonedTime ParseTimeAtOffset(ConstData text, std::int32_t offset) {
    ReadTime read = ReadTimeText(text);
    if (read.hasZone)
        read.time.ConvertToOffset(offset);
    else
        read.time.offset = offset;
    return read.time;
}

TimeOfDay ParseTimeOfDay(ConstData text) {
    Cursor cursor(TrimSpace(text));
    ZonedTime time;
    if (!ReadClock(cursor, true, time) || !cursor.AtEnd())
        throw InvalidTime(DescribeRefusedText("Not a time of day", text));
    CheckTimeOfDay(time, text);
    return time.GetTimeOfDay();
}
