// Version texts as version blocks carry them, and the comparisons the host
// makes with them.

#include <gtest/gtest.h>

#include <string>

#include "Sharewell/Base/ModuleVersion.h"

namespace {

ModuleVersion Parse(const std::string& text) { return ParseVersionText(text.data(), text.size()); }

std::string Describe(const ModuleVersion& version) {
    std::string text = std::to_string(version.count) + ":";
    for (unsigned i = 0; i < version.count; ++i) text += (i ? "." : "") + std::to_string(version.parts[i]);
    return text;
}

struct ParseCase {
    const char* text;
    const char* parsed;  // count ":" parts
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class RelevanceModuleVersionParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RelevanceModuleVersionParsing, GivesPartsAndCount) {
    EXPECT_EQ(Describe(Parse(GetParam().text)), GetParam().parsed) << GetParam().text;
}

const ParseCase kParseCases[] = {
    {"7.0.9.110", "4:7.0.9.110"},
    {"7,0,9,1", "4:7.0.9.1"},
    {"7.0,9.65535", "4:7.0.9.65535"},
    {"7", "1:7"},
    {"7.0.9", "3:7.0.9"},
    {"7..9", "3:7.0.9"},
    {".", "2:0.0"},
    {"7.0.9.", "4:7.0.9.0"},
    {"007.0.9.1", "4:7.0.9.1"},
    // Failures give four zero parts.
    {"", "4:0.0.0.0"},
    {"7.0.9.110.1", "4:0.0.0.0"},
    {"7.0.9.110.", "4:0.0.0.0"},
    {"7.0.9.65536", "4:0.0.0.0"},
    {"7.0.9.99999999999", "4:0.0.0.0"},
    {"7.0.9a", "4:0.0.0.0"},
    {"7 .0.9.1", "4:0.0.0.0"},
    {"-7.0.9.1", "4:0.0.0.0"},
};
INSTANTIATE_TEST_SUITE_P(Texts, RelevanceModuleVersionParsing, ::testing::ValuesIn(kParseCases));

TEST(RelevanceModuleVersionParsing, ReadsOnlyTheGivenLength) {
    EXPECT_EQ(Describe(ParseVersionText("7.0.9.110junk", 9)), "4:7.0.9.110");
}

struct CompareCase {
    const char* version;
    const char* other;
    bool matchesFirstThree;  // version.MatchesFirstThree(other)
    bool isLess;             // version.IsLessThan(other)
};

void PrintTo(const CompareCase& c, std::ostream* out) { *out << c.version << " with " << c.other; }

class RelevanceModuleVersionComparison : public ::testing::TestWithParam<CompareCase> {};

TEST_P(RelevanceModuleVersionComparison, MatchesAndOrders) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(Parse(c.version).MatchesFirstThree(Parse(c.other)), c.matchesFirstThree) << c.version << " " << c.other;
    EXPECT_EQ(Parse(c.version).IsLessThan(Parse(c.other)), c.isLess) << c.version << " " << c.other;
}

const CompareCase kCompareCases[] = {
    {"7.0.9.110", "7.0.9.110", true, false},
    {"7.0.9.999", "7.0.9.110", true, false},
    {"7,0,9,1", "7.0.9.110", true, true},
    {"7.0.10.110", "7.0.9.110", false, false},
    {"7.0.8.200", "7.0.9.110", false, true},
    {"7.0.9", "7.0.9.110", true, false},
    {"7.0", "7.0.9.110", false, false},
    {"7.0", "7.0.1", false, false},
    {"7.0.1", "7.0", false, false},
    {"6.99.99.99", "7", false, true},
    {"7.0.9.110.1", "7.0.9.110", false, true},
    {"", "0.0.0.1", true, true},
};
INSTANTIATE_TEST_SUITE_P(Pairs, RelevanceModuleVersionComparison, ::testing::ValuesIn(kCompareCases));

}  // namespace
