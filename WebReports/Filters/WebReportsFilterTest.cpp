/*
 * Checks the filter data classes without a server or database: identifier texts, database
 * defaults, which parts make a filter active, report-time parameters and the merging of directory
 * paths. Within a test the steps build on the same object, so their order matters to the expected
 * values.
 */
#include "WebReports/Filters/WebReportsFilter.h"

#include <gtest/gtest.h>

namespace {

TEST(WebReportsFilter, Identities) {
    EXPECT_THROW(WebReportsFilterID::FromText("abc"), BadWebReportsFilterID);
    // EXPECT_THROW checks only the type, so the call is repeated to read the message.
    try {
        WebReportsFilterID::FromText("abc");
    } catch (const BadWebReportsFilterID& error) {
        EXPECT_STREQ(error.GetMessage(), "Incorrect WebReportsFilterID format: 'abc'");
    }
    // The encoded slash belongs to the owner; only the plain one separates owner from name.
    const WebReportsFilterID parsed = WebReportsFilterID::FromText("a%2Fb/c");
    EXPECT_EQ(parsed.GetUsername(), "a/b");
    EXPECT_EQ(parsed.GetName(), "c");
    const WebReportsFilterID empty = WebReportsFilterID::FromText("");
    EXPECT_EQ(empty.GetUsername(), "");
    // The constructor takes the name first, while the text puts the owner first.
    EXPECT_EQ(WebReportsFilterID("my/filter", "web admin").ToText(), "web%20admin/my%2ffilter");
    WebReportsFilter filter;
    filter.SetID("ann/late");
    EXPECT_EQ(filter.GetDisplayName(), "late (ann)");
}

TEST(WebReportsFilter, DatabaseParts) {
    DatabaseFilter databases;
    // A new filter lists nothing and its default is false, so it accepts no database.
    EXPECT_FALSE(databases.Accepts(1));
    databases.Include(1);
    databases.Exclude(2);
    EXPECT_TRUE(databases.Accepts(1));
    EXPECT_FALSE(databases.Accepts(2));
    databases.IncludeAll();
    EXPECT_TRUE(databases.Accepts(2));
    EXPECT_TRUE(databases.Accepts(3));
    databases.ExcludeAll();
    EXPECT_FALSE(databases.Accepts(1));
    EXPECT_FALSE(databases.Accepts(3));
    databases.Include(5);
    std::vector<std::int32_t> included;
    databases.GetIncludedDatabases(included);
    // ExcludeAll left 1 and 2 listed as excluded, so only 5, included afterwards, is returned,
    // while the listed set below has all three.
    EXPECT_EQ(included, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(databases.GetListedDatabases(), (std::set<std::int32_t>{1, 2, 5}));
}

TEST(WebReportsFilter, ActiveParts) {
    WebReportsFilter filter;
    EXPECT_FALSE(filter.IsActive());
    // An excluding condition makes the filter active but is not an include condition.
    filter.GetPatchels().AddCommentCondition("x", false, kCommentContains);
    EXPECT_TRUE(filter.IsActive());
    EXPECT_FALSE(filter.GetPatchels().HasIncludeCondition());
    filter.GetPatchels().AddCVE("CVE-1", true);
    EXPECT_TRUE(filter.GetPatchels().HasIncludeCondition());

    WebReportsFilter computers;
    computers.GetComputers().properties.Add(PropertyCondition("OS", "Linux"), kFilterOff);
    EXPECT_FALSE(computers.IsActive());
    // The second spelling joins the stored condition and its mode replaces kFilterOff, which turns
    // on "Linux" as well as "BSD".
    computers.GetComputers().properties.AddCondition(PropertyCondition("os", "BSD"), true);
    EXPECT_TRUE(computers.IsActive());
    const auto& conditions = computers.GetComputers().properties.GetConditions();
    ASSERT_EQ(conditions.size(), 1u);
    EXPECT_EQ(conditions.at("os").name, "OS");
    EXPECT_EQ(conditions.at("os").values, (std::set<std::string>{"BSD", "Linux"}));

    WebReportsFilter sites;
    // The mode alone activates the site part; no site value is needed.
    sites.GetSites().mode = kFilterExclude;
    EXPECT_TRUE(sites.IsActive());
}

TEST(WebReportsFilter, LastReportTimes) {
    EXPECT_TRUE(LastReportTimeCondition(60, 1).active);
    EXPECT_EQ(LastReportTimeCondition(60, -1).interval.GetSeconds(), 60);
    EXPECT_TRUE(LastReportTimeCondition(0, 1).badParameters);
    EXPECT_FALSE(LastReportTimeCondition(0, 1).active);
    // A comparison other than -1 and 1 never activates the condition.
    EXPECT_FALSE(LastReportTimeCondition(60, 2).active);
}

TEST(WebReportsFilter, ShorterADPathsCoverLongerOnes) {
    ADPathConditions paths;
    paths.Add("CN=pc,OU=A,DC=x", kFilterInclude);
    paths.Add("OU=A,DC=x", kFilterInclude);
    EXPECT_EQ(paths.GetPaths(), (std::map<std::string, FilterMode>{{"OU=A,DC=x", kFilterInclude}}));
    // The shorter path already covers this one in the same mode, so nothing is stored.
    paths.Add("CN=pc,OU=A,DC=x", kFilterInclude);
    EXPECT_EQ(paths.GetPaths().size(), 1u);
    // The other mode is not covered, so the longer path now stands beside the shorter one.
    paths.Add("CN=pc,OU=A,DC=x", kFilterExclude);
    EXPECT_EQ(paths.GetPaths().size(), 2u);
    // This removes the longer excluded path and switches the shorter entry from include to
    // exclude, leaving one entry.
    paths.Add("OU=A,DC=x", kFilterExclude);
    EXPECT_EQ(paths.GetPaths(), (std::map<std::string, FilterMode>{{"OU=A,DC=x", kFilterExclude}}));
}

}  // namespace
