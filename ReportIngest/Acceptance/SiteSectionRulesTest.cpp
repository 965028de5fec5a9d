// Site look-up of sections and the entry rules.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ReportIngest/Acceptance/SiteSectionRules.h"
#include "ReportIngest/Acceptance/SiteSectionRulesInternal.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"

namespace {

// The text in sent goes through SiteURLForLookup and must come out as lookedUp; where both are
// equal, the URL has to pass unchanged.
struct URLCase {
    const char* sent;
    const char* lookedUp;
};

class SiteURLForLookupTest : public testing::TestWithParam<URLCase> {};

TEST_P(SiteURLForLookupTest, Rewrites) { EXPECT_EQ(SiteURLForLookup(GetParam().sent), GetParam().lookedUp); }

// The rows cover both rewritten prefixes, user info kept while query and fragment go, the
// case-sensitive match (OPSITE3 and customsite_foo stay), a trailing slash that leaves an empty
// last segment, a URL without a path, empty text and a bare segment.
INSTANTIATE_TEST_SUITE_P(
    URLs, SiteURLForLookupTest,
    testing::Values(
        URLCase{"http://root:52311/cgi-bin/vngather.exe/opsite3", "http://root:52311/cgi-bin/vngather.exe/actionsite"},
        URLCase{"http://root:52311/cgi-bin/vngather.exe/CustomSite_Foo",
                "http://root:52311/cgi-bin/vngather.exe/actionsite"},
        URLCase{"http://me@root:52311/a/opsite3?x=1#top", "http://me@root:52311/a/actionsite"},
        URLCase{"http://root:52311/cgi-bin/vngather.exe/actionsite",
                "http://root:52311/cgi-bin/vngather.exe/actionsite"},
        URLCase{"http://root:52311/cgi-bin/vngather.exe/OPSITE3", "http://root:52311/cgi-bin/vngather.exe/OPSITE3"},
        URLCase{"http://root:52311/customsite_foo", "http://root:52311/customsite_foo"},
        URLCase{"http://sites.example/x/opsite3/", "http://sites.example/x/opsite3/"},
        URLCase{"http://sites.example", "http://sites.example"}, URLCase{"", ""}, URLCase{"opsite9", "actionsite"}));

// Looks up by exact key, so a URL that was rewritten wrongly misses here and the test sees it.
class MapLookup : public SiteURLLookup {
public:
    std::optional<std::int32_t> FindSiteIDByURL(const std::string& url) const override {
        const auto it = sites.find(url);
        if (it == sites.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, std::int32_t> sites;
};

class SiteSectionRulesTest : public testing::Test {
protected:
    SiteSectionRulesTest()
        : registration_(std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical"})) {
        lookup_.sites = {{"http://root/cgi-bin/vngather.exe/actionsite", 1}, {"http://sites.example/updates", 4}};
    }

    // Flushes first, so that lines the log manager still holds are in the result.
    std::vector<std::string> Lines() {
        LogManager::Instance().Flush();
        return lines_.Lines();
    }

    // Declared ahead of registration_, whose writer is built from it: members are destroyed in
    // reverse order, so the registration ends while the lines still exist.
    CapturedLines lines_;
    LogWriterRegistration registration_;
    MapLookup lookup_;
};

TEST_F(SiteSectionRulesTest, SectionSiteByURL) {
    SiteSection section;
    section.SiteURL = "http://root/cgi-bin/vngather.exe/opsite3";
    EXPECT_EQ(FindSectionSiteID(lookup_, section), 1);
    section.SiteURL = "http://sites.example/updates";
    EXPECT_EQ(FindSectionSiteID(lookup_, section), 4);
    EXPECT_TRUE(Lines().empty());
    // Differs from a known URL in the case of one letter. The look-up is exact, so this misses and
    // logs one line.
    section.SiteURL = "http://sites.example/Updates";
    EXPECT_EQ(FindSectionSiteID(lookup_, section), std::nullopt);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Discarding siteelement because the URL http://sites.example/Updates "
                                                "doesn't have a known sitename mapping..."});
}

TEST_F(SiteSectionRulesTest, SectionSiteInAMapOfRows) {
    // A row type with a SiteID field, which is what the template reads from the map's values.
    struct Row {
        std::string Sitename;
        std::int32_t SiteID;
    };
    const std::map<std::string, Row> rows = {{"http://root/cgi-bin/vngather.exe/actionsite", {"ActionSite", 1}}};
    SiteSection section;
    section.SiteURL = "http://root/cgi-bin/vngather.exe/CustomSite_Foo";
    EXPECT_EQ(FindSectionSiteIDIn(rows, section), 1);
    section.SiteURL = "http://elsewhere/x";
    EXPECT_EQ(FindSectionSiteIDIn(rows, section), std::nullopt);
    // The look-up that succeeded logged nothing, so the one line comes from the miss.
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(SiteSectionRulesTest, EntryRules) {
    EXPECT_FALSE(TakesPatchelEntries(2, 1, 1));
    EXPECT_TRUE(TakesPatchelEntries(3, 1, 1));
    EXPECT_TRUE(TakesPatchelEntries(2, 4, 1));
    EXPECT_TRUE(IsIgnoredActionRow(9));
    EXPECT_FALSE(IsIgnoredActionRow(10));

    EXPECT_EQ(PropertySectionSiteID(1, 1), 1);
    EXPECT_TRUE(Lines().empty());
    // Site 4 is not action site 1: the mismatch is logged, yet 1 comes back.
    EXPECT_EQ(PropertySectionSiteID(4, 1), 1);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    // Just the start is compared, because the source file and line that were passed along vary
    // with the build.
    EXPECT_EQ(lines[0].rfind("REQUIREMENT FAILURE: siteID == m_actionSiteID (", 0), 0u) << lines[0];
}

}  // namespace
