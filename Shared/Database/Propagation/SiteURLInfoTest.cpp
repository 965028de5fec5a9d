/*
 * Checks the short name, the kind tests and the rebuilt master action site URL on sample URLs,
 * including one without a path.
 */
#include "Database/Propagation/SiteURLInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(SiteURLInfoTest, ShortNamesAndTheirKinds) {
    const std::string url = "http://root.example:52311/cgi-bin/vngather.exe/opsite12";
    // The braces matter: with parentheses this line would declare a function taking a parameter
    // named url. The string is a named variable because the object refers to its text.
    const SiteURLInfo info{ConstData(url)};
    EXPECT_EQ(info.GetSiteName().ToString(), "opsite12");
    EXPECT_TRUE(info.IsOperatorSite());
    EXPECT_FALSE(info.IsCustomSite());
    EXPECT_EQ(info.GetMasterActionSiteURL(), "http://root.example:52311/cgi-bin/vngather.exe/actionsite");

    // The query and fragment must not count as part of the last segment, and the user info must
    // survive the rebuild.
    const std::string custom = "http://user@root:1/a/CustomSite_Web-5fTeam?x=1#y";
    const SiteURLInfo customInfo{ConstData(custom)};
    EXPECT_TRUE(customInfo.IsCustomSite());
    EXPECT_EQ(customInfo.GetMasterActionSiteURL(), "http://user@root:1/a/actionsite");

    const std::string capitals = "http://root/OPSITE1";
    EXPECT_FALSE(SiteURLInfo(ConstData(capitals)).IsOperatorSite()) << "letter case counts";

    const std::string escaped = "http://root/my%20dir/opsite1";
    EXPECT_EQ(SiteURLInfo(ConstData(escaped)).GetMasterActionSiteURL(), "http://root/my%20dir/actionsite")
        << "kept segments are not escaped again";
}

TEST(SiteURLInfoTest, UrlsWithoutAPathHaveNoShortName) {
    const std::string url = "http://root.example:52311";
    const SiteURLInfo info{ConstData(url)};
    EXPECT_TRUE(info.GetSiteName().empty());
    EXPECT_FALSE(info.IsOperatorSite());
    EXPECT_FALSE(info.IsCustomSite());
    // The free function judges a bare name, with no URL to parse.
    EXPECT_TRUE(IsOperatorSiteName("opsite3"));
    EXPECT_FALSE(IsOperatorSiteName("actionsite"));
}

}  // namespace
