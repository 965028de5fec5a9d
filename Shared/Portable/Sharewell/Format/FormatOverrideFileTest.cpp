/*
 * Tests override tables at three levels: parsing from text in memory, reading from a real file,
 * and translating format strings once the table is registered. The parsing tests run from a table
 * of cases, each giving a text, the expected number of entries and some lookups. The file tests
 * write their input to a temporary folder first.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include "Sharewell/TestSupport/CaseName.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Format/FormatOverrideFile.h"
#include "Sharewell/Format/FormatString.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// One key to ask for and the answer expected; an empty translation is an entry and differs from
// nullopt.
struct Lookup {
    std::string key;
    std::optional<std::string> translation;  // nullopt: no entry
};

// The entry count includes lines that repeat a key. Text and keys are std::string, not C strings,
// so that a case can hold NUL bytes.
struct ParseCase {
    const char* name;
    std::string text;
    std::size_t entries;
    std::vector<Lookup> lookups;
};

// googletest finds this by argument-dependent lookup and uses it to print a case's parameter.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << CaseName(c.name); }

class FormatOverrideTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FormatOverrideTextParse, FindsTheEntriesOfEachLine) {
    const ParseCase& c = GetParam();
    const FormatOverrideText table(c.text);
    EXPECT_EQ(table.GetEntryCount(), c.entries);
    for (const Lookup& lookup : c.lookups) {
        const std::string* found = table.Find(lookup.key);
        if (lookup.translation) {
            // ASSERT, not EXPECT, because the next line dereferences the pointer.
            ASSERT_NE(found, nullptr) << "key \"" << lookup.key << "\"";
            EXPECT_EQ(*found, *lookup.translation) << "key \"" << lookup.key << "\"";
        } else {
            EXPECT_EQ(found, nullptr) << "key \"" << lookup.key << "\"";
        }
    }
}

const auto none = std::nullopt;

// Some literals are split after a hex escape because the escape would otherwise swallow following
// letters that are hex digits, such as the "a" after "\xad". NulInsideText passes its lengths
// explicitly, since construction from a plain literal would stop at the first NUL. The duplicate
// case expects 3 entries for 2 distinct keys: the later line is stored but not found. The names
// become test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatOverrideTextParse,
    ::testing::Values(
        ParseCase{"Empty", "", 0, {{"", none}}},
        ParseCase{"LFLines", "One\tEins\nTwo\tZwei\n", 2, {{"One", "Eins"}, {"Two", "Zwei"}}},
        ParseCase{"CRLines", "One\tEins\rTwo\tZwei", 2, {{"One", "Eins"}, {"Two", "Zwei"}}},
        ParseCase{"CRLFLines", "One\tEins\r\nTwo\tZwei\r\n", 2, {{"One", "Eins"}, {"Two", "Zwei"}, {"", none}}},
        ParseCase{"MixedLineEnds", "a\t1\r\nb\t2\nc\t3\rd\t4", 4, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
        ParseCase{"LastLineWithoutEnd", "k\tv", 1, {{"k", "v"}}},
        ParseCase{"KeyBeforeFirstTabValueAfterLast",
                  "Key\tignored\talso ignored\tValue\n",
                  1,
                  {{"Key", "Value"}, {"Key\tignored", none}}},
        ParseCase{"TwoTabsInARow", "Key\t\tValue", 1, {{"Key", "Value"}}},
        ParseCase{"EmptyTranslation", "Key\t\n", 1, {{"Key", ""}}},
        ParseCase{"LinesWithoutEntries", "no tab here\n\tleading tab\n\n\r\n", 0, {{"no tab here", none}, {"", none}}},
        ParseCase{"BytesKeptAsTheyAre",
                  "{x} days \t{x} d\xc3\xad"
                  "as \nFavorite\tFavori\xc3\xa9",
                  2,
                  {{"{x} days ",
                    "{x} d\xc3\xad"
                    "as "},
                   {"{x} days", none},
                   {"favorite", none},
                   {"Favorite", "Favori\xc3\xa9"}}},
        ParseCase{"FirstLineOfADuplicateWins", "k\tfirst\nj\tother\nk\tsecond\n", 3, {{"k", "first"}, {"j", "other"}}},
        ParseCase{
            "NulInsideText", std::string("a\0b\tc\0d\n", 8), 1, {{std::string("a\0b", 3), std::string("c\0d", 3)}}},
        ParseCase{"ManyKeysSorted",
                  "m\t13\nb\t2\nz\t26\na\t1\n",
                  4,
                  {{"a", "1"}, {"b", "2"}, {"m", "13"}, {"z", "26"}, {"c", none}}}),
    [](const ::testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

// A fresh folder per test, removed afterwards.
class FormatOverrideFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) { return folder_.Write(name, bytes); }

    // A member, so googletest's new fixture object for each test brings a new folder.
    test_support::TemporaryFolder folder_{"formattest"};
};

// The text comes to 182,780 bytes. Keys sort by bytes, not by number, so "Message 10" stands
// before "Message 2" and the search must cope with an order unlike the file's.
TEST_F(FormatOverrideFileTest, ReadsTheWholeFile) {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "Message " + std::to_string(i) + "\tcomment\tNachricht " + std::to_string(i) + "\r\n";
    const FormatOverrideFile file(FileLocation(Write("WebReportsDEU.xlat", text)));
    // The empty line that each CR LF leaves behind must not be counted.
    EXPECT_EQ(file.GetEntryCount(), 5000u);
    EXPECT_EQ(file.Lookup("Message 0"), "Nachricht 0");
    EXPECT_EQ(file.Lookup("Message 4999"), "Nachricht 4999");
    // Lookup throws for an unknown key, where Find returns null.
    EXPECT_THROW(file.Lookup("Message 5000"), FormatOverrideNotFound);
}

TEST_F(FormatOverrideFileTest, MissingFileRaisesAFileError) {
    EXPECT_THROW(FormatOverrideFile(FileLocation(folder_.Path("missing.xlat"))), FileNotFoundError);
    // A folder opened as a file must also fail, but here any error of the family will do.
    EXPECT_THROW(FormatOverrideFile(FileLocation(folder_.Path())), FileIOError);
}

TEST_F(FormatOverrideFileTest, RegisteredFileTranslatesFormatStrings) {
    // The table is declared before its registration, so it is destroyed after it and outlives it.
    // The line ends inside a message are written as {_crlf}, because a real one would end the
    // entry.
    const FormatOverrideFile file(
        FileLocation(Write("t.xlat",
                           "{x} then {y}\t{y}, dann {x}\nFavorite\tFavorit\n{count} items{_crlf}\t{count} St\xc3\xbc"
                           "ck{_crlf}")));
    const FormatOverrideRegistration registration(file);
    EXPECT_EQ(FormatString("Favorite").Expand(), "Favorit");
    // Arguments bind in the order of the English fields, so x is "3" and y is "7"; the translation
    // then places them by name, which swaps them in the output.
    EXPECT_EQ(FormatString("{x} then {y}").BindArgument("3").BindArgument("7").Expand(), "7, dann 3");
    // The two UTF-8 bytes of the umlaut come out as one UTF-16 unit, and {_crlf} as a real CR LF.
    EXPECT_EQ(FormatString("{count} items{_crlf}").BindArgument("2").ExpandWide(), u"2 St\u00fcck\r\n");
    // A text the table does not hold expands to itself and does not throw.
    EXPECT_EQ(FormatString("Unknown").Expand(), "Unknown");
}

}  // namespace
