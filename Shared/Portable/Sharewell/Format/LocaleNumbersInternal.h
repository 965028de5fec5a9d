#pragma once
// The parts of LocaleNumbers that only its own file and its tests use; not for
// other production code.

#include <string_view>

#include "Sharewell/Format/LocaleNumbers.h"

// The number rounded to a multiple of the step (halves away from zero; a
// step that is not positive rounds to the format's fraction digits only),
// written in the format. A number that rounds to zero is written without a
// sign. NumberNotFinite for an infinite or undefined number.
std::string FormatNumberWithFormat(const LocaleNumberFormat& format, double value, double step);

const LocaleNumberFormat& EnglishUnitedStatesNumberFormat();

// Changes the process's user locale number format; safe while other threads
// format.
void SetUserDefaultNumberFormat(const LocaleNumberFormat& format);

// The number format of a locale name ("de_DE.UTF-8", "fr_CH", "C"): English
// (United States) with the decimal and group separators of the locale's
// language and territory (LocaleNumberFormats.cpp).
LocaleNumberFormat NumberFormatOfLocale(std::string_view locale);
