/*
 * Checks the decorating, validity and ordering of custom site names. A log writer registered for
 * "critical" lines captures what failed requirements report, so the tests can tell a silent
 * correction from a reported one.
 */
#include "Database/Objects/CustomSiteName.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"

namespace {

// The order of the members matters: lines_ is built before the writer that is given it and
// destroyed after the registration is gone.
class CustomSiteNameTest : public testing::Test {
protected:
    CustomSiteNameTest()
        : registration_(std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical"})) {}

    // Flushes the log manager before reading, so that lines still on their way to the writer are
    // counted.
    std::vector<std::string> Lines() {
        LogManager::Instance().Flush();
        return lines_.Lines();
    }

    CapturedLines lines_;
    LogWriterRegistration registration_;
};

TEST_F(CustomSiteNameTest, DecoratesEveryByteButLettersAndDigits) {
    EXPECT_EQ(CustomSiteName::DecorateName("Web Team"), "CustomSite_Web-5fTeam");
    EXPECT_EQ(CustomSiteName::DecorateName("Ops2"), "CustomSite_Ops2");
    // The byte E9 lies above 127 and must be split as an unsigned value to give the digits e and
    // 9.
    EXPECT_EQ(CustomSiteName::DecorateName("a-b%\xE9"), "CustomSite_a-2db-25-e9");
    EXPECT_EQ(CustomSiteName::DecorateName(""), "CustomSite_");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(CustomSiteNameTest, LongNamesAreCutToFitSixtyFourBytes) {
    // 32 blanks would give 96 bytes after the prefix; bytes are dropped
    // from the end until the decorated form fits.
    const std::string decorated = CustomSiteName::DecorateName(std::string(32, ' '));
    EXPECT_LE(decorated.size(), 64u);
    EXPECT_EQ(decorated.substr(0, 11), "CustomSite_");
    // 17 escaped blanks make 11 + 51 = 62 bytes; an 18th would make 65. This shortening happens
    // without a report, unlike the cut to 32 bytes below.
    EXPECT_EQ(decorated.size(), 11u + 3u * 17u);
    EXPECT_TRUE(Lines().empty());

    // The 40 bytes are cut to 32 in a single step, hence one report, and 11 + 32 = 43 bytes need
    // no further shortening.
    EXPECT_EQ(CustomSiteName::DecorateName(std::string(40, 'x')), "CustomSite_" + std::string(32, 'x'));
    EXPECT_EQ(Lines().size(), 1u) << "a name over 32 bytes is a failed requirement";
}

TEST_F(CustomSiteNameTest, AssignKeepsInvalidNamesAndReportsThem) {
    CustomSiteName name;
    name.Assign("Sales \"EU\"");
    EXPECT_EQ(name.GetName(), "Sales \"EU\"");
    EXPECT_EQ(name.GetDecoratedName(), "CustomSite_Sales-5f-22EU-22");
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("IsValidSiteName"), std::string::npos);
}

TEST_F(CustomSiteNameTest, ValidNames) {
    EXPECT_TRUE(IsValidSiteName(""));
    EXPECT_TRUE(IsValidSiteName(std::string(32, 'a')));
    EXPECT_FALSE(IsValidSiteName(std::string(33, 'a')));
    EXPECT_FALSE(IsValidSiteName("trailing "));
    EXPECT_FALSE(IsValidSiteName("line\nbreak"));
    EXPECT_FALSE(IsValidSiteName("quote\""));
}

TEST_F(CustomSiteNameTest, MapsIgnoreLetterCase) {
    std::map<CustomSiteName, int, CustomSiteNameLess> sites;
    sites[CustomSiteName("Alpha")] = 1;
    sites[CustomSiteName("ALPHA")] = 2;
    sites[CustomSiteName("beta")] = 3;
    ASSERT_EQ(sites.size(), 2u);
    // Assigning through "ALPHA" finds the entry made for "Alpha" and overwrites only its value, 1
    // becoming 2.
    EXPECT_EQ(sites.begin()->second, 2);
    EXPECT_EQ(sites.begin()->first.GetName(), "Alpha") << "the key keeps the first spelling";
}

}  // namespace
