// Cell texts in the order of a locale, letter case ignored.

#include "WebReports/Base/ReportProgress/LocaleCollation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "WebReports/Base/ReportProgress/ColumnSorting.h"

namespace {

struct OrderCase {
    const char* locale;
    std::string a;
    std::string b;
    int expected;
};

TEST(LocaleCollation, OrdersTextsAsTheLocaleDoes) {
    // Texts are ANSI: "\xE9" is e acute, "\xE4" a umlaut, "\xC4" A umlaut.
    const std::string longA(400, 'a');
    const OrderCase cases[] = {
        {"", "x", "X", 0},
        {"", "b", "A", 1},
        {"", "", "a", -1},
        {"", "caf\xE9", "cafe", 1},         // the accent counts after the letters
        {"", "\xE9t\xE9", "zoo", -1},       // e acute beside e, not after z
        {"", "\xC4pfel", "\xE4PFEL", 0},    // case ignored beyond ASCII too
        {"de", "\xE4rger", "zebra", -1},    // German: a umlaut with a
        {"sv", "\xE4rlig", "zebra", 1},     // Swedish: a umlaut after z
        {"sv_SE", "\xE4rlig", "zebra", 1},  // a territory of a known language
        {"xx_YY", "\xE9t\xE9", "zoo", -1},  // unknown: the root order
        {"", longA + "b", longA + "A", 1},  // beyond the stack buffer
        {"", longA, longA + "a", -1},
    };
    for (const OrderCase& c : cases) {
        const TextCollator collator(c.locale);
        EXPECT_EQ(collator.Compare(c.a, c.b), c.expected) << c.locale << ": " << c.a << " vs " << c.b;
        EXPECT_EQ(collator.Compare(c.b, c.a), -c.expected) << c.locale << ": " << c.b << " vs " << c.a;
    }
}

TEST(LocaleCollation, PlainTextsCompareAsTheCollationDoes) {
    // Random texts of letters, digits, spaces, "-" and "." (and a few
    // others, which always go through the collation) in locales that keep
    // the root order and in ones that change it.
    const std::string alphabet = "aAbBzZ09 -._yYiIjJvVwW";
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> length(0, 6);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    const auto text = [&] {
        std::string made(length(random), ' ');
        for (char& c : made) c = alphabet[letter(random)];
        return made;
    };
    for (const char* locale : {"", "en", "de", "sv", "lt", "da"}) {
        const TextCollator collator(locale);
        for (int i = 0; i < 3000; ++i) {
            const std::string a = text();
            const std::string b = text();
            ASSERT_EQ(collator.Compare(a, b), collator.CompareThroughCollation(a, b))
                << locale << ": \"" << a << "\" vs \"" << b << "\"";
        }
    }
}

TEST(LocaleCollation, TakesTheLocaleFromTheEnvironment) {
    struct EnvironmentCase {
        const char* all;
        const char* collate;
        const char* lang;
        const char* expected;
    };
    const EnvironmentCase cases[] = {
        {"sv_SE.UTF-8", "de_DE", "fr_FR", "sv_SE"},
        {"", "de_DE.ISO-8859-1@euro", "fr_FR", "de_DE"},
        {nullptr, nullptr, "fr_FR.UTF-8", "fr_FR"},
        {nullptr, nullptr, "C.UTF-8", ""},
        {"POSIX", nullptr, "fr_FR", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    // The variables as the test found them, put back at its end.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    const auto set = [](const char* name, const char* value) {
        if (value == nullptr)
            unsetenv(name);
        else
            setenv(name, value, 1);
    };
    for (const EnvironmentCase& c : cases) {
        set("LC_ALL", c.all);
        set("LC_COLLATE", c.collate);
        set("LANG", c.lang);
        EXPECT_EQ(UserCollationLocaleName(), c.expected) << (c.lang ? c.lang : "(none)");
    }
    for (const auto& [name, value] : saved) set(name, value ? value->c_str() : nullptr);
}

TEST(LocaleCollation, CellTextsFallBackToTheLocaleOrder) {
    // Texts that are not numbers, and numbers that tie, compare in the
    // locale's order (the test runs without a locale: the root order).
    EXPECT_EQ(CompareSortValues("\xE9t\xE9", "zoo"), -1);
    EXPECT_EQ(CompareSortValues("12 \xE9", "12 f"), -1);
    EXPECT_EQ(CompareSortValues("Zoo", "\xE9t\xE9"), 1);
}

}  // namespace
