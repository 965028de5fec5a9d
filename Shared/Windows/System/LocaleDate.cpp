#include "Windows/System/LocaleDate.h"
#include "Windows/System/LocaleDateInternal.h"

#include <mutex>

namespace {

std::mutex localeLock;

LocaleSettings& UserLocale() {
    static LocaleSettings locale = EnglishUnitedStatesLocale();
    return locale;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// 0 for Sunday (proleptic Gregorian calendar).
int DayOfWeek(int year, int month, int day) {
    static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

void AppendNumber(std::string& out, int value, int minimumDigits) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < minimumDigits)
        out.append(static_cast<std::size_t>(minimumDigits) - digits.size(), '0');
    out += digits;
}

}  // namespace

const LocaleSettings& EnglishUnitedStatesLocale() {
    static const LocaleSettings locale{
        "M/d/yyyy",
        {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
         "December"},
        {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
        {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
        {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
        "A.D.",
    };
    return locale;
}

LocaleSettings GetUserDefaultLocaleSettings() {
    std::lock_guard guard(localeLock);
    return UserLocale();
}

void SetUserDefaultLocaleSettings(const LocaleSettings& settings) {
    std::lock_guard guard(localeLock);
    UserLocale() = settings;
}

StringPL FormatDateWithPicture(const LocaleSettings& locale, std::string_view picture, int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return StringPL();
    }
    std::string out;
    std::size_t at = 0;
    while (at < picture.size()) {
        char c = picture[at];
        if (c == '\'' && at + 1 < picture.size() && picture[at + 1] == '\'') {
            out += '\'';  // '' is one quote, inside quoted text or not
            at += 2;
            continue;
        }
        if (c == '\'') {
            // Quoted text up to the closing quote.
            ++at;
            while (at < picture.size()) {
                if (picture[at] == '\'') {
                    if (at + 1 < picture.size() && picture[at + 1] == '\'') {
                        out += '\'';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                out += picture[at++];
            }
            continue;
        }
        std::size_t run = 1;
        while (at + run < picture.size() && picture[at + run] == c) ++run;
        switch (c) {
            case 'd':
                if (run == 1)
                    AppendNumber(out, day, 1);
                else if (run == 2)
                    AppendNumber(out, day, 2);
                else if (run == 3)
                    out += locale.abbreviatedDayNames[DayOfWeek(year, month, day)];
                else
                    out += locale.dayNames[DayOfWeek(year, month, day)];
                break;
            case 'M':
                if (run == 1)
                    AppendNumber(out, month, 1);
                else if (run == 2)
                    AppendNumber(out, month, 2);
                else if (run == 3)
                    out += locale.abbreviatedMonthNames[month - 1];
                else
                    out += locale.monthNames[month - 1];
                break;
            case 'y':
                if (run == 1)
                    AppendNumber(out, year % 100, 1);
                else if (run == 2)
                    AppendNumber(out, year % 100, 2);
                else
                    AppendNumber(out, year, 4);
                break;
            case 'g': out += locale.eraName; break;
            default: out.append(run, c); break;
        }
        at += run;
    }
    return StringPL(std::move(out));
}

StringPL FormatLocaleDate(int year, int month, int day) {
    LocaleSettings locale = GetUserDefaultLocaleSettings();
    return FormatDateWithPicture(locale, locale.shortDatePicture, year, month, day);
}

StringPL FormatDateForLocale(int day, int month, int year) { return FormatLocaleDate(year, month, day); }
