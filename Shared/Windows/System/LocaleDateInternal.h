#pragma once
// The parts of LocaleDate that only its own file and its tests use; not for
// other production code.

#include "Windows/System/LocaleDate.h"

const LocaleSettings& EnglishUnitedStatesLocale();

void SetUserDefaultLocaleSettings(const LocaleSettings& settings);

// The date drawn with a picture; empty when the date does not exist
// (month outside 1..12, day outside the month, year outside 1..9999).
StringPL FormatDateWithPicture(const LocaleSettings& locale, std::string_view picture, int year, int month, int day);

StringPL FormatDateForLocale(int day, int month, int year);
