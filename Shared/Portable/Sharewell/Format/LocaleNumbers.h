#pragma once
// Numbers written for the user: rounded to a step and drawn in the number
// format of the user's locale (separators, digit grouping, leading zero,
// the place of the negative sign, the default number of fraction digits).
//
// The user locale's number format is a settings record of the process; it
// starts as English (United States), which writes 1234.5 as "1,234.50" and
// -0.5 as "-0.50", until a program takes its user's locale at start
// (UseNumberFormatOfProcessLocale).

#include <string>
#include <vector>

struct LocaleNumberFormat {
    // Digits after the decimal separator (0 to 9; fewer are taken as 0,
    // more as 9).
    int fractionDigits = 2;
    // "0.50" rather than ".50" when the whole part is zero (a number without
    // fraction digits keeps its "0").
    bool leadingZero = true;
    // The sizes of the digit groups from the decimal separator leftwards; the
    // last size repeats when repeatLastGroup is set, else the digits left
    // over form one group. An empty list or a first size of 0: no grouping.
    std::vector<int> groupSizes{3};
    bool repeatLastGroup = true;
    std::string decimalSeparator = ".";
    std::string thousandsSeparator = ",";
    std::string negativeSign = "-";
    // Where a negative number's sign goes: 0 "(1.1)", 1 "-1.1", 2 "- 1.1",
    // 3 "1.1-", 4 "1.1 -"; any other order is taken as 1.
    int negativeOrder = 1;
};

// The process's user locale number format; safe to read while other threads
// change it.
LocaleNumberFormat GetUserDefaultNumberFormat();

// The same in the user locale's number format.
std::string FormatLocaleNumber(double value, double step);

// Takes the user locale's number format from the process's numeric locale:
// the first of the variables LC_ALL, LC_NUMERIC and LANG that is set and not
// empty names it (as the C library takes it, "de_DE.UTF-8"). The separators
// are those of the locale's language and territory, known without the C
// library's locale files; "C", "POSIX", no variable and a language the
// table does not hold write as English (United States). Gives the locale
// name it took, empty when no variable is set.
std::string UseNumberFormatOfProcessLocale();
