/*
 * Checks report filters part by part, then whole filters as they are merged and compared. Most
 * tests build a part through its adders and question it directly, with the calls in a deliberate
 * order because later steps rely on the state left by earlier ones. Active Directory paths are
 * also judged by their effect, through a local helper that applies the ordered paths to one
 * computer. Merging is driven by a table whose rows prepare a report filter and a saved filter,
 * give the expected conflict result and inspect the outcome. Filters are built afresh in each
 * test, so the tests can run in any order.
 */
#include "WebReports/Data/Filters/WebReportsFilter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(WebReportsFilter, Identities) {
    // This check proves that something is thrown; the try block below would pass silently if
    // nothing were, and is there to read the message.
    EXPECT_THROW(WebReportsFilterID::FromText("abc"), BadWebReportsFilterID);
    try {
        WebReportsFilterID::FromText("abc");
    } catch (const BadWebReportsFilterID& error) {
        EXPECT_STREQ(error.GetMessage(), "Incorrect WebReportsFilterID format: 'abc'");
    }
    // The encoded slash belongs to the owner: the text is split at the literal "/" and the owner
    // comes out decoded.
    const WebReportsFilterID parsed = WebReportsFilterID::FromText("a%2Fb/c");
    EXPECT_EQ(parsed.GetUsername(), "a/b");
    EXPECT_EQ(parsed.GetName(), "c");
    // An empty text is accepted and gives an empty identity, unlike "abc", which has no separator.
    const WebReportsFilterID empty = WebReportsFilterID::FromText("");
    EXPECT_EQ(empty.GetUsername(), "");
    // The constructor takes the name first, the text shows the owner first. The slash in the name
    // is encoded, so the result still has a single separator.
    EXPECT_EQ(WebReportsFilterID("my/filter", "web admin").ToText(), "web%20admin/my%2ffilter");
    WebReportsFilter filter;
    filter.SetID("ann/late");
    EXPECT_EQ(filter.GetDisplayName(), "late (ann)");
}

TEST(WebReportsFilter, DatabaseParts) {
    DatabaseFilter databases;
    // Nothing is listed yet, so this is the default, which starts as false.
    EXPECT_FALSE(databases.Accepts(1));
    databases.Include(1);
    databases.Exclude(2);
    EXPECT_TRUE(databases.Accepts(1));
    EXPECT_FALSE(databases.Accepts(2));
    // Database 2 was excluded by its own entry and 3 has none, so the two checks cover the flipped
    // entries and the changed default.
    databases.IncludeAll();
    EXPECT_TRUE(databases.Accepts(2));
    EXPECT_TRUE(databases.Accepts(3));
    // The same pair in the other direction: 1 has an entry and 3 depends on the default.
    databases.ExcludeAll();
    EXPECT_FALSE(databases.Accepts(1));
    EXPECT_FALSE(databases.Accepts(3));
    databases.Include(5);
    std::vector<std::int32_t> included;
    // 1 and 2 are still listed but excluded since ExcludeAll, which leaves 5.
    databases.GetIncludedDatabases(included);
    EXPECT_EQ(included, (std::vector<std::int32_t>{5}));
    // 3 is missing although Accepts was asked about it twice: a query must not create an entry.
    EXPECT_EQ(databases.GetListedDatabases(), (std::set<std::int32_t>{1, 2, 5}));
}

TEST(WebReportsFilter, ActiveParts) {
    WebReportsFilter filter;
    EXPECT_FALSE(filter.IsActive());
    // An excluding comment activates the filter without being an include condition, so the two
    // questions get different answers.
    filter.GetPatchels().AddCommentCondition("x", false, kCommentContains);
    EXPECT_TRUE(filter.IsActive());
    EXPECT_FALSE(filter.GetPatchels().HasIncludeCondition());
    // One including part is enough, even beside an excluding comment.
    filter.GetPatchels().AddCVE("CVE-1", true);
    EXPECT_TRUE(filter.GetPatchels().HasIncludeCondition());

    WebReportsFilter computers;
    // A condition with values but with its mode off must not activate the filter.
    computers.GetComputers().properties.Add(PropertyCondition("OS", "Linux"), kFilterOff);
    EXPECT_FALSE(computers.IsActive());
    // "os" meets the earlier "OS" under one key, and the include mode now applies to "Linux" as
    // well as "BSD".
    computers.GetComputers().properties.AddCondition(PropertyCondition("os", "BSD"), true);
    EXPECT_TRUE(computers.IsActive());
    const auto& conditions = computers.GetComputers().properties.GetConditions();
    ASSERT_EQ(conditions.size(), 1u);
    // The key is lower-cased, while the name keeps its first spelling.
    EXPECT_EQ(conditions.at("os").name, "OS");
    EXPECT_EQ(conditions.at("os").values, (std::set<std::string>{"BSD", "Linux"}));

    WebReportsFilter sites;
    // For sites the mode alone counts; no value has been added.
    sites.GetSites().mode = kFilterExclude;
    EXPECT_TRUE(sites.IsActive());
}

TEST(WebReportsFilter, LastReportTimes) {
    EXPECT_TRUE(LastReportTimeCondition(60, 1).active);
    EXPECT_EQ(LastReportTimeCondition(60, -1).interval.GetSeconds(), 60);
    // Zero seconds with a valid comparison is the one combination marked bad, and it stays
    // inactive.
    EXPECT_TRUE(LastReportTimeCondition(0, 1).badParameters);
    EXPECT_FALSE(LastReportTimeCondition(0, 1).active);
    // 2 is neither -1 nor 1, so the condition is stored but never switched on.
    EXPECT_FALSE(LastReportTimeCondition(60, 2).active);
}

TEST(WebReportsFilter, ShorterADPathsCoverLongerOnes) {
    ADPathConditions paths;
    // The longer path goes in first, so that adding the shorter one has to remove it.
    paths.Add("CN=pc,OU=A,DC=x", kFilterInclude);
    paths.Add("OU=A,DC=x", kFilterInclude);
    EXPECT_EQ(paths.GetPaths(), (std::map<std::string, FilterMode>{{"OU=A,DC=x", kFilterInclude}}));
    // Now the order is reversed: the listed shorter path already covers this one, which is
    // dropped.
    paths.Add("CN=pc,OU=A,DC=x", kFilterInclude);
    EXPECT_EQ(paths.GetPaths().size(), 1u);
    // The modes differ, so neither path makes the other redundant and both stay.
    paths.Add("CN=pc,OU=A,DC=x", kFilterExclude);
    EXPECT_EQ(paths.GetPaths().size(), 2u);
    // Two effects meet here. The longer exclude path is erased, since nothing lies strictly
    // between the two, and the include entry of this very path is overwritten, leaving one entry.
    paths.Add("OU=A,DC=x", kFilterExclude);
    EXPECT_EQ(paths.GetPaths(), (std::map<std::string, FilterMode>{{"OU=A,DC=x", kFilterExclude}}));
}

// A computer's path against the paths in path order, as the visibility test
// reads them (WebReports/Data/Sessions/FilterVisibility.cpp): the first path the
// computer's path contains decides.
bool Passes(const ADPathConditions& paths, const std::string& computer) {
    for (const auto& [path, mode] : paths.GetPaths()) {
        // An empty computer path matches nothing, not even an empty filter path, and so falls
        // through to the undecided case.
        if (computer.empty() || computer.size() < path.size() || computer.find(path) == std::string::npos) continue;
        return mode == kFilterInclude;
    }
    // An undecided computer passes a list of excludes but fails as soon as one include is present.
    return !paths.HasInclude();
}

TEST(WebReportsFilter, AddingAPathNeverChangesWhatTheOtherPathsDecide) {
    // One computer of a container is included, the container excluded; then
    // the container's parent is included. The one computer stays included:
    // the covering rule keeps its own path, because the excluded container
    // lies between the two in path order.
    ADPathConditions paths;
    paths.Add("CN=pc1,OU=West,OU=Sales,DC=corp", kFilterInclude);
    paths.Add("OU=Sales,DC=corp", kFilterExclude);
    EXPECT_TRUE(Passes(paths, "CN=pc1,OU=West,OU=Sales,DC=corp"));
    paths.Add("OU=West,OU=Sales,DC=corp", kFilterInclude);
    // In byte order the list reads "CN=pc1,..." include, "OU=Sales,..." exclude, "OU=West,..."
    // include, because "C" sorts before "O" and "S" before "W". Dropping the first entry would
    // hand pc1 to the exclude.
    EXPECT_EQ(paths.GetPaths().size(), 3u);
    EXPECT_TRUE(Passes(paths, "CN=pc1,OU=West,OU=Sales,DC=corp"));
    EXPECT_FALSE(Passes(paths, "CN=pc2,OU=West,OU=Sales,DC=corp"));  // the exclude comes first for it

    // The same the other way round: a longer path added after a shorter one
    // of its mode is kept when a path of the other mode lies between them.
    ADPathConditions reverse;
    reverse.Add("OU=West,OU=Sales,DC=corp", kFilterInclude);
    reverse.Add("OU=Sales,DC=corp", kFilterExclude);
    reverse.Add("CN=pc1,OU=West,OU=Sales,DC=corp", kFilterInclude);
    // The end state equals that of the first scenario, so the order of adding does not matter
    // here.
    EXPECT_EQ(reverse.GetPaths().size(), 3u);
    EXPECT_TRUE(Passes(reverse, "CN=pc1,OU=West,OU=Sales,DC=corp"));

    // With nothing between them the shorter path covers the longer one.
    ADPathConditions plain;
    plain.Add("OU=West,OU=Sales,DC=corp", kFilterInclude);
    plain.Add("CN=pc1,OU=West,OU=Sales,DC=corp", kFilterInclude);
    EXPECT_EQ(plain.GetPaths(), (std::map<std::string, FilterMode>{{"OU=West,OU=Sales,DC=corp", kFilterInclude}}));

    // The first path in path order decides, byte-exact.
    ADPathConditions order;
    order.Add("OU=A", kFilterExclude);
    order.Add("OU=B", kFilterInclude);
    // The computer's path contains both, and "OU=A" sorts first, so its exclude wins over the
    // include.
    EXPECT_FALSE(Passes(order, "CN=pc,OU=A,OU=B,DC=x"));
    ADPathConditions swapped;
    swapped.Add("OU=A", kFilterInclude);
    swapped.Add("OU=B", kFilterExclude);
    EXPECT_TRUE(Passes(swapped, "CN=pc,OU=A,OU=B,DC=x"));
    // "ou=a" does not match "OU=A", so the include is skipped and the exclude of "OU=B" decides.
    EXPECT_FALSE(Passes(swapped, "CN=pc,ou=a,OU=B,DC=x"));
}

TEST(WebReportsFilter, HeaderItemsAndComments) {
    PatchelConditions part;
    part.AddCVE("CVE-2", true);
    // The blank after the ";" is trimmed before the lookup.
    EXPECT_TRUE(part.MatchesCVE("CVE-1; CVE-2"));
    EXPECT_TRUE(part.MatchesCVE("  CVE-2\t"));
    // A comma does not separate items, so the whole header is one item that is not in the set.
    EXPECT_FALSE(part.MatchesCVE("CVE-1, CVE-2"));
    // An empty header still yields one empty item. It fails here because the empty text joins the
    // set on the next line.
    EXPECT_FALSE(part.MatchesCVE(""));
    part.AddCVE("", true);
    EXPECT_TRUE(part.MatchesCVE("CVE-1;;CVE-3"));  // empty items count

    struct Case {
        CommentMatch match;
        const char* text;
        const char* comment;
        bool matches;
    };
    // Equality ignores case; the other three kinds do not, as "pat" and "TCH" show. An empty text
    // against an empty comment fails for starts with and contains but holds for ends with.
    const Case cases[] = {
        {kCommentEquals, "Patched", "patched", true},
        {kCommentEquals, "Patched", "Patched later", false},
        {kCommentStartsWith, "", "anything", true},
        {kCommentStartsWith, "", "", false},
        {kCommentStartsWith, "Pat", "Patched", true},
        {kCommentStartsWith, "pat", "Patched", false},
        {kCommentContains, "tch", "Patched", true},
        {kCommentContains, "TCH", "Patched", false},
        {kCommentContains, "", "", false},
        {kCommentEndsWith, "hed", "Patched", true},
        {kCommentEndsWith, "", "", true},
        {kCommentEndsWith, "Patched!", "Patched", false},
    };
    // The extra parentheses keep the preprocessor from splitting the braced initializer at its
    // commas.
    for (const Case& c : cases)
        EXPECT_EQ((CommentCondition{kFilterInclude, c.match, c.text}.Matches(c.comment)), c.matches)
            << c.match << " '" << c.text << "' '" << c.comment << "'";
}

TEST(WebReportsFilter, MergesTakeTheSavedFiltersValues) {
    // "set" prepares both filters before the merge, "conflict" is the expected result of Merge,
    // and "check" sees the report filter afterwards.
    struct Case {
        const char* what;
        std::function<void(WebReportsFilter& report, WebReportsFilter& saved)> set;
        bool conflict;
        std::function<void(const WebReportsFilter& merged)> check;
    };
    const Case cases[] = {
        {"a database the report excludes is included",
         [](WebReportsFilter& report, WebReportsFilter& saved) {
             // The report excludes 3 and the saved filter includes it, which is the conflict. 4 is
             // known to the report alone and must survive.
             report.GetDatabases().Exclude(3);
             report.GetDatabases().Include(4);
             // Include and Exclude leave the active flag alone, so it is set by hand. The merged
             // filter is expected to take it over.
             saved.GetDatabases().SetActive(true);
             saved.GetDatabases().Include(3);
         },
         true,
         [](const WebReportsFilter& merged) {
             EXPECT_TRUE(merged.GetDatabases().Accepts(3));
             EXPECT_TRUE(merged.GetDatabases().Accepts(4));
             EXPECT_TRUE(merged.GetDatabases().IsActive());
         }},
        {"a saved exclusion is taken without a conflict",
         [](WebReportsFilter& report, WebReportsFilter& saved) {
             // The reverse of the first row: the saved filter still wins, but turning an include
             // into an exclude is not reported.
             report.GetDatabases().Include(3);
             saved.GetDatabases().SetActive(true);
             saved.GetDatabases().Exclude(3);
         },
         false, [](const WebReportsFilter& merged) { EXPECT_FALSE(merged.GetDatabases().Accepts(3)); }},
        {"sites into none: no conflict",
         [](WebReportsFilter&, WebReportsFilter& saved) {
             saved.GetSites().mode = kFilterInclude;
             saved.GetSites().values = {"Updates"};
         },
         false,
         [](const WebReportsFilter& merged) {
             EXPECT_EQ(merged.GetSites().mode, kFilterInclude);
             EXPECT_EQ(merged.GetSites().values, (std::set<std::string>{"Updates"}));
         }},
        {"include sites into exclude sites replace them",
         [](WebReportsFilter& report, WebReportsFilter& saved) {
             // The modes differ, so the saved values replace the report's and "Old" disappears,
             // instead of the two sets being united.
             report.GetSites() = ValueSetCondition{kFilterExclude, {"Old"}};
             saved.GetSites() = ValueSetCondition{kFilterInclude, {"Updates"}};
         },
         true,
         [](const WebReportsFilter& merged) {
             EXPECT_TRUE(merged.GetSites().Equals(ValueSetCondition{kFilterInclude, {"Updates"}}));
         }},
        {"an active last report time always conflicts, and takes the saved one (off)",
         [](WebReportsFilter& report, WebReportsFilter& saved) {
             // The saved filter has no report time of its own; its AD path is what makes its
             // computer part active. The merge then switches the report's time off and reports
             // that.
             report.GetComputers().lastReportTime = LastReportTimeCondition(60, -1);
             saved.GetComputers().adPaths.Add("OU=A", kFilterInclude);
         },
         true, [](const WebReportsFilter& merged) { EXPECT_FALSE(merged.GetComputers().lastReportTime.active); }},
        {"identical last report times still conflict",
         [](WebReportsFilter& report, WebReportsFilter& saved) {
             // Nothing changes in effect, yet the result is still true: the conflict depends on
             // the report's time being active, not on a difference.
             report.GetComputers().lastReportTime = LastReportTimeCondition(60, -1);
             saved.GetComputers().lastReportTime = LastReportTimeCondition(60, -1);
         },
         true, [](const WebReportsFilter& merged) { EXPECT_TRUE(merged.GetComputers().lastReportTime.active); }},
        {"a category beside a CVE condition",
         [](WebReportsFilter& report, WebReportsFilter& saved) {
             // The two conditions belong to different parts and both survive, but the merge is
             // still expected to report a conflict.
             report.GetPatchels().AddCVE("CVE-1", true);
             saved.GetPatchels().AddCategory("Security", true);
         },
         true,
         [](const WebReportsFilter& merged) {
             EXPECT_TRUE(merged.GetPatchels().HasCategory("Security"));
             EXPECT_TRUE(merged.GetPatchels().cves.count("CVE-1"));
         }},
        {"a release range into an active Patchel part is not taken",
         [](WebReportsFilter& report, WebReportsFilter& saved) {
             // The CVE condition makes the report's Patchel part active. The saved release range
             // is then left out, without a conflict.
             report.GetPatchels().AddCVE("CVE-1", true);
             saved.GetPatchels().SetReleaseEnd(Date{1, 1, 2010}, true);
         },
         false, [](const WebReportsFilter& merged) { EXPECT_EQ(merged.GetPatchels().releaseDateMode, kFilterOff); }},
        {"a release range into no Patchel part is copied whole",
         [](WebReportsFilter&, WebReportsFilter& saved) {
             // The report's Patchel part is inactive here, so the same saved range arrives with
             // its mode and end date.
             saved.GetPatchels().SetReleaseEnd(Date{1, 1, 2010}, true);
         },
         false,
         [](const WebReportsFilter& merged) {
             EXPECT_EQ(merged.GetPatchels().releaseDateMode, kFilterInclude);
             EXPECT_EQ(merged.GetPatchels().releaseEnd, (Date{1, 1, 2010}));
         }},
        {"the same comment condition twice is added once",
         [](WebReportsFilter& report, WebReportsFilter& saved) {
             // The include condition is already present and is not repeated; the exclude one
             // differs in mode and is appended, making two. The result of the whole merge stays
             // false.
             report.GetPatchels().AddCommentCondition("done", true, kCommentEquals);
             saved.GetPatchels().AddCommentCondition("done", true, kCommentEquals);
             saved.GetPatchels().AddCommentCondition("done", false, kCommentEquals);
         },
         false, [](const WebReportsFilter& merged) { EXPECT_EQ(merged.GetPatchels().comments.size(), 2u); }},
        {"a property of another mode replaces the report's",
         [](WebReportsFilter& report, WebReportsFilter& saved) {
             // Two names, two outcomes: "os" changes mode, so "BSD" replaces "Linux", while "CPU"
             // has equal modes and its values unite. The spellings "OS" and "os" also have to meet
             // under one key.
             report.GetComputers().properties.AddCondition(PropertyCondition("OS", "Linux"), true);
             report.GetComputers().properties.AddCondition(PropertyCondition("CPU", "x86"), true);
             saved.GetComputers().properties.AddCondition(PropertyCondition("os", "BSD"), false);
             saved.GetComputers().properties.AddCondition(PropertyCondition("CPU", "arm"), true);
         },
         true,
         [](const WebReportsFilter& merged) {
             const PropertyConditions& p = merged.GetComputers().properties;
             EXPECT_EQ(p.GetMode("os"), kFilterExclude);
             EXPECT_EQ(p.Find("os")->values, (std::set<std::string>{"BSD"}));
             EXPECT_EQ(p.Find("cpu")->values, (std::set<std::string>{"arm", "x86"}));
         }},
        {"a group mode change conflicts; the groups are united",
         [](WebReportsFilter& report, WebReportsFilter& saved) {
             // Groups differ from sites: the saved mode is taken and reported as a conflict, but
             // the report's values are kept beside the saved ones.
             report.GetComputers().groups = ValueSetCondition{kFilterInclude, {"Main/Site/1"}};
             saved.GetComputers().groups = ValueSetCondition{kFilterExclude, {"Main/Site/2"}};
         },
         true,
         [](const WebReportsFilter& merged) {
             EXPECT_TRUE(merged.GetComputers().groups.Equals(
                 ValueSetCondition{kFilterExclude, {"Main/Site/1", "Main/Site/2"}}));
         }},
        {"an AD path of another mode conflicts",
         [](WebReportsFilter& report, WebReportsFilter& saved) {
             // "OU=A" changes mode and causes the conflict; "OU=B" is new and is simply added.
             report.GetComputers().adPaths.Add("OU=A", kFilterInclude);
             saved.GetComputers().adPaths.Add("OU=A", kFilterExclude);
             saved.GetComputers().adPaths.Add("OU=B", kFilterExclude);
         },
         true,
         [](const WebReportsFilter& merged) {
             EXPECT_EQ(merged.GetComputers().adPaths.GetPaths(),
                       (std::map<std::string, FilterMode>{{"OU=A", kFilterExclude}, {"OU=B", kFilterExclude}}));
         }},
        {"ID lists of one mode are united in order",
         [](WebReportsFilter& report, WebReportsFilter& saved) {
             // {1, 5} is already there and is skipped, and {1, 7} goes behind it. Sorting would
             // give the same result, so the row mainly shows that nothing is repeated.
             report.GetPatchels().AddID({1, 5}, true);
             saved.GetPatchels().AddID({1, 7}, true);
             saved.GetPatchels().AddID({1, 5}, true);
         },
         false,
         [](const WebReportsFilter& merged) {
             EXPECT_EQ(merged.GetPatchels().ids, (std::vector<PatchelIdentity>{{1, 5}, {1, 7}}));
         }},
    };
    for (const Case& c : cases) {
        WebReportsFilter report;
        // The owners differ so that a merge that also took the saved filter's owner would be
        // noticed.
        report.SetOwnerAndName("ann", "mine");
        WebReportsFilter saved;
        saved.SetOwnerAndName("bob", "saved");
        c.set(report, saved);
        // Copied after the row's setup and before the merge, so the last check can tell whether
        // Merge altered the computer part of its source.
        const WebReportsFilter before = saved;
        EXPECT_EQ(report.Merge(saved), c.conflict) << c.what;
        c.check(report);
        EXPECT_EQ(report.GetOwner(), "ann") << c.what;
        EXPECT_TRUE(saved.GetComputers().Equals(before.GetComputers())) << c.what;
    }
}

TEST(WebReportsFilter, ComparisonsSeeWhatTheTestsRead) {
    ComputerFilter a;
    a.properties.AddCondition(PropertyCondition("OS", "Linux"), true);
    ComputerFilter b;
    // The spelling differs from the first filter's, but equality looks at the lower-cased name.
    b.properties.AddCondition(PropertyCondition("os", "Linux"), true);
    EXPECT_TRUE(a.Equals(b));
    // The second value joins "Linux" under the same mode, so the value sets are what differ now.
    b.properties.AddCondition(PropertyCondition("os", "BSD"), true);
    EXPECT_FALSE(a.Equals(b));
    EXPECT_FALSE(LastReportTimeCondition(60, 1).Equals(LastReportTimeCondition(0, 2)));  // active and inactive
    EXPECT_TRUE(LastReportTimeCondition(0, 1).Equals(LastReportTimeCondition(0, -1)));   // both inactive
    // Both are active with the same interval, which leaves the comparison as the difference.
    EXPECT_FALSE(LastReportTimeCondition(60, 1).Equals(LastReportTimeCondition(60, -1)));

    PatchelConditions p;
    PatchelConditions q;
    // Inserted directly, because AddCategory would also switch the part on.
    q.categories.insert("x");  // values of a part that is off
    EXPECT_TRUE(p.Equals(q));
    // With the mode on, the part counts in the comparison.
    q.categoryMode = kFilterExclude;
    EXPECT_FALSE(p.Equals(q));
    PatchelConditions dated;
    dated.SetReleaseStart(Date{1, 1, 2010}, true);
    // The copy keeps the mode, so the changed start date is the single difference.
    PatchelConditions later = dated;
    later.releaseStart = Date{2, 1, 2010};
    EXPECT_FALSE(dated.Equals(later));
    // The estimates grow with the texts and entries.
    EXPECT_GT(a.EstimateSize(), ComputerFilter().EstimateSize());
    PatchelConditions commented;
    commented.AddCommentCondition(std::string(100, 'c'), true, kCommentContains);
    // The text alone has 100 characters, so at least 20 more must be counted for the entry.
    EXPECT_GE(commented.EstimateSize(), 120u);
    // "abc" and "de" are 5 characters, and two entries at 28 add 56, so the estimate must reach
    // 61.
    EXPECT_GE(EstimateTextSetSize({"abc", "de"}), 5u + 2 * 28);
}

TEST(WebReportsFilter, ClearersAndValueTests) {
    PatchelConditions part;
    part.AddSite("S", true);
    part.AddID({1, 2}, false);
    // Setting one end turns on the mode that both ends share, so ClearReleaseDates has a mode and
    // a date to reset.
    part.SetReleaseEnd(Date{1, 1, 2000}, true);
    part.ClearSites();
    part.ClearIDs();
    part.ClearReleaseDates();
    EXPECT_FALSE(part.IsActive());
    // Being inactive is not enough: the cleared part must also compare equal to a new one.
    EXPECT_TRUE(part.Equals(PatchelConditions()));

    const ValueSetCondition groups{kFilterInclude, {"Main/Site/1"}};
    EXPECT_TRUE(groups.AcceptsGroupValue("Main/Site/1"));
    EXPECT_FALSE(groups.AcceptsGroupValue("Other/Site/1"));
    // No values and no mode: the empty set accepts before the mode is looked at.
    EXPECT_TRUE(ValueSetCondition{}.AcceptsGroupValue("any"));
    EXPECT_FALSE((ValueSetCondition{kFilterExclude, {"Main/Site/1"}}.AcceptsGroupValue("Main/Site/1")));
    // The value is listed, but a mode that is off lets it through, unlike the exclude case before
    // it.
    EXPECT_TRUE((ValueSetCondition{kFilterOff, {"Main/Site/1"}}.AcceptsGroupValue("Main/Site/1")));
}

}  // namespace
