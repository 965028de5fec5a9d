#pragma once
// Dates in the form of the user's locale. The locale is a settings record of
// the process (a Windows date picture and the month and day names); it starts
// as English (United States), whose short date form is "M/d/yyyy".

#include <array>
#include <string>
#include <string_view>

#include "Sharewell/Base/StringPL.h"

struct LocaleSettings {
    // Picture elements: d dd ddd dddd (day, two-digit day, day names), M MM MMM
    // MMMM (month likewise), y yy yyyy yyyyy (year without century, two digits,
    // full), g gg (era); text in single quotes is copied ('' is one quote);
    // every other character is copied as it stands.
    std::string shortDatePicture;
    std::array<std::string, 12> monthNames;  // January first
    std::array<std::string, 12> abbreviatedMonthNames;
    std::array<std::string, 7> dayNames;  // Sunday first
    std::array<std::string, 7> abbreviatedDayNames;
    std::string eraName;
};

// The process's user locale; safe to change while other threads format.
LocaleSettings GetUserDefaultLocaleSettings();

// The date in the user locale's short form.
StringPL FormatLocaleDate(int year, int month, int day);
