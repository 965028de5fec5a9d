#pragma once
// The parts of UILanguage that only its own file and its tests use; not for
// other production code.

#include "WebReports/Base/Language/UILanguage.h"

// The language codes of the process locale variables, in their order of
// precedence ("de_DE.UTF-8" is "DEU", "en_GB" "ENG", "C" and "POSIX" "ENU");
// unknown or unset variables give none.
void CollectSystemLanguageCodes(std::vector<std::string>& codes);

// Whether a translation is installed (for tests).
bool IsTranslationInstalled();

// The code of one locale name; "" for one the table does not know.
std::string LanguageCodeOfLocale(std::string_view locale);
