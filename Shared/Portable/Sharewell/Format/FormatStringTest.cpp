/*
 * Tests template expansion, override lists and the decimal number formatter through their public
 * functions. Template cases come from a table that pairs a template, an optional translation and
 * arguments with either a text or an exception type. Most override tests use local tables and
 * lists; those that need the global list enter their table through a scoped registration, so it is
 * gone again when the test ends and can't change the texts other tests see.
 */
#include <gtest/gtest.h>

#include "Sharewell/TestSupport/CaseName.h"

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Sharewell/Format/FormatOverrideFile.h"
#include "Sharewell/Format/FormatString.h"
#include "Sharewell/Format/MapFormatOverrideTable.h"

namespace {

using MapTable = MapFormatOverrideTable;

// Text means that expansion succeeds; each other value stands for one exception type.
enum class Outcome { Text, BadFormat, ImproperName, Undefined, TooMany, TooFew };

// One row of the expansion table. The translation is absent when the English text is to be used
// itself, and expected matters only for Outcome::Text, which is why the raising rows leave it out.
struct ExpandCase {
    const char* name;
    const char* english;
    std::optional<std::string> translation;
    std::vector<std::optional<std::string>> arguments;  // nullopt: no value
    Outcome outcome;
    std::string expected = {};
};

// Found by googletest through argument-dependent lookup, so a failing row is reported through its
// case name instead of a dump of its bytes.
void PrintTo(const ExpandCase& c, std::ostream* out) { *out << CaseName(c.name); }

class FormatStringExpand : public ::testing::TestWithParam<ExpandCase> {};

// Builds a private override list for each row, so rows don't touch the global list or one another.
TEST_P(FormatStringExpand, ExpandsOrRaises) {
    const ExpandCase& c = GetParam();
    std::map<std::string, std::string, std::less<>> entries;
    // Without a translation the table stays empty, and the lookup falls back to the English
    // template.
    if (c.translation) entries.emplace(c.english, *c.translation);
    const MapTable table(std::move(entries));
    FormatOverrideList overrides;
    overrides.Add(table);

    const FormatString format(ConstData(c.english), overrides);
    FormatArgumentList arguments;
    for (const auto& argument : c.arguments) {
        if (argument) {
            arguments.Append(*argument);
        } else {
            // Still counts as an argument, so the field is bound and expands to nothing; leaving
            // it out would raise TooManyFormatArguments instead.
            arguments.AppendMissing();
        }
    }
    // Deferred in a lambda so that the call runs inside EXPECT_THROW. Building the format above
    // raises nothing for a malformed template, because templates are split only on expansion.
    auto expand = [&] { return format.ExpandArguments(arguments); };
    switch (c.outcome) {
        case Outcome::Text: EXPECT_EQ(expand(), c.expected); break;
        case Outcome::BadFormat: EXPECT_THROW(expand(), BadFormatStringError); break;
        case Outcome::ImproperName: EXPECT_THROW(expand(), ImproperFormatVariableName); break;
        case Outcome::Undefined: EXPECT_THROW(expand(), UndefinedFormatVariable); break;
        case Outcome::TooMany: EXPECT_THROW(expand(), TooManyFormatArguments); break;
        case Outcome::TooFew: EXPECT_THROW(expand(), TooFewFormatArguments); break;
    }
}

const auto absent = std::nullopt;

// The raising rows also pin down the order of the checks. "abc {x" fails while the English
// template is split, before arguments are counted. "{{x}" reads the name up to the first closing
// brace, giving "{x", which is improper. "{x}{y}{x}" has two distinct fields, so three arguments
// are too many for it and TooFewFormatArguments is raised. "{_space}" takes no argument, passes
// the count check and fails only when its constant is looked up.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatStringExpand,
    ::testing::Values(
        ExpandCase{"Plain", "Favorite", absent, {}, Outcome::Text, "Favorite"},
        ExpandCase{"Empty", "", absent, {}, Outcome::Text, ""},
        ExpandCase{"OneField", "{x} days", absent, {"12"}, Outcome::Text, "12 days"},
        ExpandCase{
            "BuiltIns", "{_obrace}x{_cbrace}{_tab}{_cr}{_lf}{_crlf}|", absent, {}, Outcome::Text, "{x}\t\r\n\r\n|"},
        ExpandCase{"BuiltInsTakeNoArgument", "{_crlf}{a}{_tab}", absent, {"A"}, Outcome::Text, "\r\nA\t"},
        ExpandCase{"LoneClosingBraceIsText", "a}b{x}}", absent, {"X"}, Outcome::Text, "a}bX}"},
        ExpandCase{"TranslationReorders", "{x} then {y}", "{y} vor {x}", {"3", "7"}, Outcome::Text, "7 vor 3"},
        ExpandCase{"BindsInOrderOfFirstAppearance",
                   "{fieldname} = '{fieldname}' {other}",
                   absent,
                   {"F", "O"},
                   Outcome::Text,
                   "F = 'F' O"},
        ExpandCase{"TranslationRepeats", "{x}", "{x}{x}", {"ab"}, Outcome::Text, "abab"},
        ExpandCase{"TranslationDrops", "{x} and {y}", "nur {y}", {"1", "2"}, Outcome::Text, "nur 2"},
        ExpandCase{"MissingValueIsEmpty", "[{x}]", absent, {absent}, Outcome::Text, "[]"},
        ExpandCase{"ValuesAreNotEscaped",
                   "{beginHref}click{endHref}",
                   absent,
                   {"<a href=\"x?a&b\">", "</a>"},
                   Outcome::Text,
                   "<a href=\"x?a&b\">click</a>"},
        ExpandCase{"ValuesAreNotExpanded", "{x}", absent, {"{y}{_tab}"}, Outcome::Text, "{y}{_tab}"},
        ExpandCase{"UTF8Translation", "Favorite", "Favori \xc3\xa9", {}, Outcome::Text, "Favori \xc3\xa9"},
        ExpandCase{"NamesOfDigitsAndUnderscores", "{a_1}{B2}", absent, {"x", "y"}, Outcome::Text, "xy"},
        ExpandCase{"FieldWithoutArgument", "{x}", absent, {}, Outcome::TooMany},
        ExpandCase{"MoreFieldsThanArguments", "{x}{y}", absent, {"1"}, Outcome::TooMany},
        ExpandCase{"ArgumentWithoutField", "plain", absent, {"1"}, Outcome::TooFew},
        ExpandCase{"MoreArgumentsThanFields", "{x}{y}{x}", absent, {"1", "2", "3"}, Outcome::TooFew},
        ExpandCase{"CountsFollowTheEnglishTemplate", "{x}", "{x}{y}", {"1"}, Outcome::Undefined},
        ExpandCase{"UnclosedField", "abc {x", absent, {}, Outcome::BadFormat},
        ExpandCase{"OpenBraceAtEnd", "abc{", absent, {}, Outcome::BadFormat},
        ExpandCase{"UnclosedInTranslation", "{x}", "{x", {"1"}, Outcome::BadFormat},
        ExpandCase{"BadEnglishWithTranslation", "{x", "fine", {}, Outcome::BadFormat},
        ExpandCase{"EmptyName", "a{}b", absent, {}, Outcome::ImproperName},
        ExpandCase{"BlankInName", "{a b}", absent, {"1"}, Outcome::ImproperName},
        ExpandCase{"DashInName", "{a-b}", absent, {"1"}, Outcome::ImproperName},
        ExpandCase{"OpenBraceInName", "{{x}", absent, {"1"}, Outcome::ImproperName},
        ExpandCase{"ImproperNameInTranslation", "{x}", "{x.y}", {"1"}, Outcome::ImproperName},
        ExpandCase{"UnknownBuiltIn", "{_space}", absent, {}, Outcome::Undefined},
        ExpandCase{"TranslationNamesAnUnknownField", "{x}", "{x}{z}", {"1"}, Outcome::Undefined}),
    [](const ::testing::TestParamInfo<ExpandCase>& param) { return std::string(param.param.name); });

// Caught by the base class, which shows that what() gives the name of the derived class.
TEST(FormatString, ErrorsDescribeThemselvesByClassName) {
    const FormatString format("{x}");
    try {
        // One field and no bound argument: 1 > 0 raises TooManyFormatArguments.
        format.Expand();
        FAIL() << "no exception";
    } catch (const DebuggableException& e) {
        EXPECT_STREQ(e.what(), "class TooManyFormatArguments");
    }
    EXPECT_STREQ(BadFormatStringError().what(), "class BadFormatStringError");
    EXPECT_STREQ(ImproperFormatVariableName().what(), "class ImproperFormatVariableName");
    EXPECT_STREQ(UndefinedFormatVariable().what(), "class UndefinedFormatVariable");
    EXPECT_STREQ(TooFewFormatArguments().what(), "class TooFewFormatArguments");
}

// BindArgument returns the format itself, so calls can be chained, and the arguments are used in
// the order they were bound.
TEST(FormatString, BoundArgumentsStayWithTheFormat) {
    FormatString format("{count} of {total}{_lf}");
    format.BindArgument("3").BindArgument(std::string("10"));
    EXPECT_EQ(format.Expand(), "3 of 10\n");
    // A range without storage binds an argument without a value.
    FormatString missing("<{x}>");
    // The missing value still counts as one argument; otherwise Expand would raise for the unbound
    // field x.
    missing.BindArgument(ConstData());
    ASSERT_EQ(missing.GetArguments().GetCount(), 1u);
    EXPECT_FALSE(missing.GetArguments()[0].hasValue);
    EXPECT_EQ(missing.Expand(), "<>");
    // An empty text with storage has a value.
    FormatArgumentList list;
    list.Append(ConstData(""));
    // The pointer decides, not the length: an empty literal has a non-null begin.
    EXPECT_TRUE(list[0].hasValue);
}

// The repeated {a} takes no fifth argument, so four distinct names match four arguments and the
// first value is written twice.
TEST(FormatString, ExpandFourArguments) {
    const FormatString format("{a}{b}{c}{d}{a}");
    EXPECT_EQ(format.ExpandFourArguments("1", "2", "3", "4"), "12341");
    // Three fields against four arguments: the surplus one raises rather than being ignored.
    EXPECT_THROW(FormatString("{a}{b}{c}").ExpandFourArguments("1", "2", "3", "4"), TooFewFormatArguments);
}

// Covers UTF-8 sequences of two, three and four bytes, in the template and in an argument. The
// four-byte character becomes a surrogate pair, two char16_t units, in the wide text.
TEST(FormatString, WideFormIsTheUTF16OfTheUTF8Text) {
    FormatString format("{x} \xc3\xa9\xe2\x82\xac \xf0\x9f\x98\x80");
    format.BindArgument("\xc3\xbc");
    EXPECT_EQ(format.ExpandWide(), u"\u00fc \u00e9\u20ac \U0001F600");
    FormatArgumentList arguments;
    arguments.Append("z");
    EXPECT_EQ(format.ExpandArgumentsWide(arguments), u"z \u00e9\u20ac \U0001F600");
}

// Both tables have "Favorite", so the result shows which one was asked first; only the second has
// "{x} days", so that lookup has to go on past the first table.
TEST(FormatOverrides, FirstRegisteredTableWithTheTextWins) {
    const MapTable first({{"Favorite", "Favorit"}});
    const MapTable second({{"Favorite", "Favori"}, {"{x} days", "{x} Tage"}});
    {
        // The inner block ends both registrations before the last check, while the tables
        // themselves still exist.
        const FormatOverrideRegistration one(first);
        const FormatOverrideRegistration two(second);
        EXPECT_EQ(FormatString("Favorite").Expand(), "Favorit");
        EXPECT_EQ(FormatString("{x} days").BindArgument("12").Expand(), "12 Tage");
        // Byte for byte: other case, a trailing blank, a prefix do not match.
        EXPECT_EQ(FormatString("favorite").Expand(), "favorite");
        EXPECT_EQ(FormatString("Favorite ").Expand(), "Favorite ");
        EXPECT_EQ(FormatString("Favorit").Expand(), "Favorit");
    }
    // Registrations ended: the English text again.
    EXPECT_EQ(FormatString("Favorite").Expand(), "Favorite");
}

// The effective template is a copy taken in the constructor. A format built before the
// registration stays English, and one built during it keeps the translation after the registration
// has ended.
TEST(FormatOverrides, TheTemplateIsChosenWhenTheFormatIsBuilt) {
    const MapTable table({{"Hello", "Hallo"}});
    const FormatString before("Hello");
    // Optional so that the format can be built inside the block and examined after it.
    std::optional<FormatString> during;
    {
        const FormatOverrideRegistration registration(table);
        during.emplace("Hello");
    }
    EXPECT_EQ(before.GetTemplate(), "Hello");
    EXPECT_EQ(during->GetTemplate(), "Hallo");
    EXPECT_EQ(during->GetEnglishTemplate(), "Hello");
    EXPECT_EQ(during->Expand(), "Hallo");
}

// Lookup is the raising counterpart of Find, which returns null for a missing key.
TEST(FormatOverrides, TableLookupRaisesWhenTheKeyIsMissing) {
    const MapTable table({{"a", "b"}});
    EXPECT_EQ(table.Lookup("a"), "b");
    try {
        table.Lookup("c");
        FAIL() << "no exception";
    } catch (const FormatOverrideNotFound& e) {
        EXPECT_STREQ(e.what(), "class FormatOverrideNotFound");
    }
}

// Four threads look a text up while this one enters and removes the table 2000 times. A lookup
// sees the list either with or without the table, so both "Ja" and "Yes" are right and anything
// else is counted.
TEST(FormatOverrides, ReadersRunWhileTablesComeAndGo) {
    const MapTable table({{"Yes", "Ja"}});
    FormatOverrideList list;
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                const std::string text = FormatString(ConstData("Yes"), list).Expand();
                // Counted in an atomic and checked once after the threads have ended, so the loops
                // run on after a mismatch.
                if (text != "Yes" && text != "Ja") ++unexpected;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        list.Add(table);
        list.Remove(table);
    }
    stop = true;
    // Joined before the list, the table and the counters that the threads refer to go out of
    // scope.
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(unexpected, 0);
}

// The two halves of a 64-bit number and its decimal text.
struct NumberCase {
    std::uint32_t high;
    std::uint32_t low;
    const char* expected;
};

// Prints the combined number, so {1, 0} is reported as 4294967296.
void PrintTo(const NumberCase& c, std::ostream* out) { *out << ((std::uint64_t{c.high} << 32) | c.low); }

class FormatUnsignedNumberPlain : public ::testing::TestWithParam<NumberCase> {};

// The empty list leaves digits and layout untranslated.
TEST_P(FormatUnsignedNumberPlain, WritesDecimal) {
    const FormatOverrideList empty;
    EXPECT_EQ(FormatUnsignedNumber(GetParam().high, GetParam().low, empty), GetParam().expected);
}

// The rows cover zero, a change in digit count, the largest number in the low word, the smallest
// that needs the high word, and the largest of all, whose 20 digits fill every position of the
// layout.
INSTANTIATE_TEST_SUITE_P(Table, FormatUnsignedNumberPlain,
                         ::testing::Values(NumberCase{0, 0, "0"}, NumberCase{0, 7, "7"}, NumberCase{0, 10, "10"},
                                           NumberCase{0, 4294967295u, "4294967295"}, NumberCase{1, 0, "4294967296"},
                                           NumberCase{4294967295u, 4294967295u, "18446744073709551615"}));

// The translated layout has only five positions and puts a "." after the thousands; of the digits,
// only "1" is translated, to a two-byte character.
TEST(FormatUnsignedNumber, DigitsAndLayoutPassThroughTheOverrides) {
    const MapTable table(
        {{"1", "\xd9\xa1"},
         {"{sign}{j}{i}{h}{g}{f}{e}{d}{c}{b}{a}{9}{8}{7}{6}{5}{4}{3}{2}{1}{0}", "<{sign}{4}{3}.{2}{1}{0}>"}});
    FormatOverrideList list;
    list.Add(table);
    // 1021 has no digit at position 4, which stays empty; position 3 gives the translated 1, then
    // come ".", 0, 2 and the translated 1.
    EXPECT_EQ(FormatUnsignedNumber(0, 1021, list), "<\xd9\xa1.02\xd9\xa1>");
    // Positions above the units are empty rather than zero, so only the "." remains in front of
    // the 5.
    EXPECT_EQ(FormatUnsignedNumber(0, 5, list), "<.5>");
    // The global list is the default.
    const FormatOverrideRegistration registration(table);
    // The expected literal is split because a hex escape takes as many hex digits as follow:
    // "\xa10" would be read as one escape.
    EXPECT_EQ(FormatUnsignedNumber(0, 10),
              "<.\xd9\xa1"
              "0>");
}

}  // namespace
