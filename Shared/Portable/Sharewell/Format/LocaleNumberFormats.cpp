#include <array>
#include <string>
#include <string_view>

#include "Sharewell/Format/LocaleNumbersInternal.h"

namespace {

// A non-breaking space (UTF-8): the group separator of the locales that
// group digits with a space, so that a number never breaks across lines.
constexpr const char* kNoBreakSpace = "\xC2\xA0";

struct LocaleSeparators {
    // "de" for a language, "de_CH" for a language in a territory.
    const char* locale;
    const char* decimalSeparator;
    const char* thousandsSeparator;
};

// The separators of the locales the server is run in, as their users write
// numbers. A language with a territory listed takes that entry, else the
// language's; every other locale writes as English (United States). Kept
// here rather than read from the C library: a machine need not have the
// locale generated, and the programs keep the "C" numeric locale for the
// numbers they read and write in files, settings and SQL.
constexpr std::array kSeparators = {
    LocaleSeparators{"en", ".", ","},           LocaleSeparators{"de", ",", "."},
    LocaleSeparators{"de_CH", ".", "'"},        LocaleSeparators{"de_LI", ".", "'"},
    LocaleSeparators{"fr", ",", kNoBreakSpace}, LocaleSeparators{"fr_CH", ".", "'"},
    LocaleSeparators{"it", ",", "."},           LocaleSeparators{"it_CH", ".", "'"},
    LocaleSeparators{"es", ",", "."},           LocaleSeparators{"es_MX", ".", ","},
    LocaleSeparators{"pt", ",", "."},           LocaleSeparators{"pt_PT", ",", kNoBreakSpace},
    LocaleSeparators{"nl", ",", "."},           LocaleSeparators{"da", ",", "."},
    LocaleSeparators{"sv", ",", kNoBreakSpace}, LocaleSeparators{"fi", ",", kNoBreakSpace},
    LocaleSeparators{"nb", ",", kNoBreakSpace}, LocaleSeparators{"pl", ",", kNoBreakSpace},
    LocaleSeparators{"cs", ",", kNoBreakSpace}, LocaleSeparators{"ru", ",", kNoBreakSpace},
    LocaleSeparators{"hu", ",", kNoBreakSpace}, LocaleSeparators{"tr", ",", "."},
    LocaleSeparators{"el", ",", "."},           LocaleSeparators{"ja", ".", ","},
    LocaleSeparators{"ko", ".", ","},           LocaleSeparators{"zh", ".", ","},
    LocaleSeparators{"he", ".", ","},
};

const LocaleSeparators* FindSeparators(std::string_view locale) {
    for (const LocaleSeparators& entry : kSeparators)
        if (locale == entry.locale) return &entry;
    return nullptr;
}

}  // namespace

LocaleNumberFormat NumberFormatOfLocale(std::string_view locale) {
    // "language[_territory][.codeset][@modifier]"
    const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    const LocaleSeparators* found = FindSeparators(name);
    if (found == nullptr) found = FindSeparators(name.substr(0, name.find('_')));
    LocaleNumberFormat format = EnglishUnitedStatesNumberFormat();
    if (found != nullptr) {
        format.decimalSeparator = found->decimalSeparator;
        format.thousandsSeparator = found->thousandsSeparator;
    }
    return format;
}
