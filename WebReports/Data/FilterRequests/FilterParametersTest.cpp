/*
 * Checks that report filters survive the trip between request parameters and filter objects, and
 * that a request ends up with the filter its user may apply. A query text goes through Parse into
 * a part reader or ReadFilterParameters, and WriteFilterParameters turns the result back into
 * parameters to compare. The first fixture has no database behind its context; the second adds
 * one, so that saved filters can be stored, named in a request and merged. In that second group
 * the login set on a context matters, because a filter key is honoured for the login that stored
 * it.
 */
#include "WebReports/Data/FilterParameters/FilterParametersInternal.h"

#include <gtest/gtest.h>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/FilterRequests/ReportFilterRequests.h"
#include "WebReports/Data/Users/WebReportsUser.h"

namespace {

// The fixed clock bounds the intervals: 1700000000 / 86400 is a little over 19675 days, so an
// interval of 20000 days would reach back before 1970 and is refused, while 2 days pass.
constexpr std::int64_t kNow = 1700000000;

// Two registered databases and one site, without sessions.
class TwoDatabases : public NoSessionsGlobalState {
public:
    // The position in this list matches the IDs used below: 0 for "Main", 1 for "Branch". The
    // tests include and query databases by these numbers.
    std::vector<RemoteDatabaseEntry> EnumerateRemoteDatabases() override {
        return {RemoteDatabaseEntry("Main"), RemoteDatabaseEntry("Branch")};
    }
    // An unknown name gives -1, which is no index of the list. Reading "Database" values needs
    // this direction, name to ID.
    std::int32_t GetDatabaseID(std::string_view name) override {
        return name == "Main" ? 0 : (name == "Branch" ? 1 : -1);
    }
    // The inverse of GetDatabaseID, needed for writing, since parameters carry names and the
    // filter holds IDs. An unknown ID gives an empty name.
    std::string GetDatabaseName(std::int32_t id) override { return id == 0 ? "Main" : (id == 1 ? "Branch" : ""); }
};

// Knows a single site in both directions, 5 and "Patches for X", so a Patchel ID can be written
// with the display name and read back to the same number. The spaces in the name make the round
// trip depend on correct encoding.
class SiteContext : public WebReportsDataContext {
public:
    using WebReportsDataContext::WebReportsDataContext;
    std::string GetSiteDisplayName(std::int32_t siteID) override { return siteID == 5 ? "Patches for X" : ""; }
    std::optional<std::int32_t> FindSiteByDisplayName(std::string_view name) override {
        return name == "Patches for X" ? std::optional<std::int32_t>(5) : std::nullopt;
    }
};

// Takes the text as a link carries it: "+" and percent sequences are decoded, so "Less+Than"
// reaches the readers as "Less Than" and "ADOption=1OU%3DA" as "1OU=A".
URLParameters Parse(const std::string& query) {
    URLParameters parameters;
    parameters.ParseQueryString(query);
    return parameters;
}

class FilterParametersTest : public ::testing::Test {
protected:
    // Runs after the members are constructed, so the temporary root is already in place when the
    // settings keys are created.
    void SetUp() override { CreateWebReportsSettingsKeys("localhost"); }
    TemporaryInstallationRoot root_;
    TwoDatabases global_;
    // Must stay declared after global_, to which it keeps a reference; members are built in
    // declaration order and destroyed in reverse. The null database is enough here because these
    // tests use no saved filters.
    SiteContext context_{global_, nullptr};
};

TEST_F(FilterParametersTest, LastReportTimesReadAndWriteInTheirLargestUnit) {
    struct Case {
        const char* query;
        bool active;
        bool bad;
        std::int32_t seconds;
        const char* interval;  // written back
        const char* units;
    };
    // Writing picks the largest unit that divides the seconds evenly: 3600 seconds return as 1
    // hour, but 90 minutes (5400 seconds) stay minutes because they are no whole number of hours.
    // The unknown unit "weeks" counts as seconds. Zero and too long an interval are flagged as
    // bad, whereas type "None", an unknown type or a missing interval just leaves the condition
    // inactive.
    const Case cases[] = {
        {"LastReportTimeType=Less+Than&LastReportTimeInterval=2&LastReportTimeUnits=Days", true, false, 172800, "2",
         "Days"},
        {"LastReportTimeType=Greater+Than&LastReportTimeInterval=90&LastReportTimeUnits=Minutes", true, false, 5400,
         "90", "Minutes"},
        {"LastReportTimeType=Less+Than&LastReportTimeInterval=3600&LastReportTimeUnits=Seconds", true, false, 3600, "1",
         "Hours"},
        {"LastReportTimeType=Less+Than&LastReportTimeInterval=61&LastReportTimeUnits=weeks", true, false, 61, "61",
         "Seconds"},
        {"LastReportTimeType=Less+Than&LastReportTimeInterval=0&LastReportTimeUnits=Days", false, true, 0, "", ""},
        {"LastReportTimeType=Less+Than&LastReportTimeInterval=20000&LastReportTimeUnits=Days", false, true, 0, "", ""},
        {"LastReportTimeType=None&LastReportTimeInterval=2&LastReportTimeUnits=Days", false, false, 0, "", ""},
        {"LastReportTimeType=Sometimes&LastReportTimeInterval=2", false, false, 0, "", ""},
        {"LastReportTimeType=Less+Than&LastReportTimeUnits=Days", false, false, 0, "", ""},
    };
    for (const Case& c : cases) {
        const LastReportTimeCondition read = ReadLastReportTimeParameters(Parse(c.query), kNow);
        EXPECT_EQ(read.active, c.active) << c.query;
        EXPECT_EQ(read.badParameters, c.bad) << c.query;
        // Inactive rows have nothing to write back; their last three columns are fillers and are
        // not compared.
        if (!c.active) continue;
        EXPECT_EQ(read.seconds, c.seconds) << c.query;
        WebReportsFilter filter;
        filter.GetComputers().lastReportTime = read;
        // Two separate sets let the test see both effects: the old parameters leave this one while
        // the new ones appear in the other.
        URLParameters removal = Parse(c.query);
        URLParameters written;
        WriteFilterParameters(filter, context_, removal, written);
        EXPECT_EQ(written.GetValue("LastReportTimeInterval"), c.interval) << c.query;
        EXPECT_EQ(written.GetValue("LastReportTimeUnits"), c.units) << c.query;
        EXPECT_FALSE(removal.HasParameter("LastReportTimeType"));
    }
    // Text that is no number throws instead of setting badParameters, and so does an empty value.
    // That differs from an interval that is absent altogether, which the table expects to be
    // merely inactive.
    EXPECT_THROW(ReadLastReportTimeParameters(Parse("LastReportTimeType=Less+Than&LastReportTimeInterval=2x"), kNow),
                 NotANumeral);
    EXPECT_THROW(ReadLastReportTimeParameters(Parse("LastReportTimeType=Less+Than&LastReportTimeInterval="), kNow),
                 NotANumeral);
    // 90061 is 86400 + 3600 + 60 + 1, one of each unit, which shows the singular forms. The sign
    // of the second argument picks the wording: -1 for less than, 1 for more than.
    EXPECT_EQ(LastReportTimeCondition(90061, -1).Describe(),
              "Last report time is less than 1 day, 1 hour, 1 minute, 1 second ago");
    // 120 seconds are two whole minutes: the plural is used and the units that come to zero are
    // left out.
    EXPECT_EQ(LastReportTimeCondition(120, 1).Describe(), "Last report time is more than 2 minutes ago");
    EXPECT_EQ(LastReportTimeCondition().Describe(), "");
}

TEST_F(FilterParametersTest, PartReadersFollowTheirParameters) {
    // The comparison respects case, and for groups every type text other than "Include" excludes,
    // so "include" in lower case turns into the opposite mode.
    EXPECT_EQ(ReadGroupParameters(Parse("GroupFilter=Main/S/1&GroupFilterType=include")).mode, kFilterExclude);
    EXPECT_EQ(ReadGroupParameters(Parse("GroupFilter=Main/S/1&GroupFilterType=Include")).mode, kFilterInclude);
    // Without a type parameter the group values are ignored, rather than falling under the
    // "anything else" rule.
    EXPECT_TRUE(ReadGroupParameters(Parse("GroupFilter=Main/S/1")).IsEmpty());
    EXPECT_EQ(ReadSiteParameters(Parse("SiteFilterType=Exclude&SiteFilter=A&SiteFilter=B")).values,
              (std::set<std::string>{"A", "B"}));
    // Sites are stricter than groups: a type that is neither "Include" nor "Exclude" exactly
    // yields an empty part.
    EXPECT_TRUE(ReadSiteParameters(Parse("SiteFilterType=exclude&SiteFilter=A")).IsEmpty());
    const ADPathConditions paths =
        ReadADPathParameters(Parse("ADOption=1OU%3DA&ADOption=2OU%3DB&ADOption=3x&ADOption="));
    // The first character of each value is the mode and the rest the path, so "1OU=A" includes
    // "OU=A". A value with another leading digit ("3x") and an empty value are skipped without an
    // error.
    EXPECT_EQ(paths.GetPaths(),
              (std::map<std::string, FilterMode>{{"OU=A", kFilterInclude}, {"OU=B", kFilterExclude}}));

    // The same property twice in other cases: one condition, the later one's.
    const PropertyConditions properties = ReadPropertyConditionParameters(
        Parse("PropertyFilter=OS&OSValues=Linux&OSType=Include&PropertyFilter=os&osValues=BSD&osValues=Hurd"));
    // An ASSERT, since the next lines dereference what Find returns.
    ASSERT_EQ(properties.GetConditions().size(), 1u);
    EXPECT_EQ(properties.Find("os")->name, "os");
    // Property names match regardless of case, but parameter names do not: "Linux" came under
    // "OSValues" and is not mixed into the values of "osValues".
    EXPECT_EQ(properties.Find("os")->values, (std::set<std::string>{"BSD", "Hurd"}));
    // There is no "osType" parameter, and the "Include" given as "OSType" for the earlier spelling
    // does not carry over.
    EXPECT_EQ(properties.GetMode("os"), kFilterOff);
    const PropertyConditions odd =
        ReadPropertyConditionParameters(Parse("PropertyFilter=CPU&CPUType=Include&PropertyFilter=cpu&cpuType=Maybe"));
    EXPECT_EQ(odd.GetMode("cpu"), kFilterInclude) << "another type text leaves the mode";
}

TEST_F(FilterParametersTest, ReleaseDateRanges) {
    struct Case {
        const char* query;
        FilterMode mode;
        Date start;
        Date end;
    };
    // Prefixed to each row, so that the row with empty text tests a switched-on date filter that
    // has no dates.
    const std::string range = "SourceReleaseDateFilter=Include";
    const Case cases[] = {
        {"&SourceStartDay=1&SourceStartMonth=2&SourceStartYear=2008&SourceEndDay=3&SourceEndMonth=4&SourceEndYear=2008",
         kFilterInclude, Date{1, 2, 2008}, Date{3, 4, 2008}},
        {"&SourceStartDay=30&SourceStartMonth=2&SourceStartYear=2008", kFilterOff, Date(), Date()},
        {"&SourceStartDay=2&SourceStartMonth=2&SourceStartYear=2008&SourceEndDay=1&SourceEndMonth=2&SourceEndYear=2008",
         kFilterOff, Date(), Date()},
        {"&SourceEndDay=1&SourceEndMonth=2&SourceEndYear=2008&SourceStartDay=&SourceStartMonth=1&SourceStartYear=2000",
         kFilterInclude, Date(), Date{1, 2, 2008}},
        {"", kFilterOff, Date(), Date()},
        {"&SourceStartDay=257&SourceStartMonth=1&SourceStartYear=2008", kFilterOff, Date(), Date()},
    };
    // A range that cannot be used switches the mode off and leaves both dates unset. This covers
    // 30 February, a start (2 February) after its end (1 February), and day 257, which would pass
    // as 1 if it were cut to eight bits before the check. One usable end is enough: with an empty
    // start day the range still includes up to 1 February 2008.
    for (const Case& c : cases) {
        const PatchelConditions part = ReadPatchelParameters(Parse(range + c.query), context_);
        EXPECT_EQ(part.releaseDateMode, c.mode) << c.query;
        EXPECT_EQ(part.releaseStart, c.start) << c.query;
        EXPECT_EQ(part.releaseEnd, c.end) << c.query;
    }
}

// Fills nearly every part with values that are awkward to carry, such as "&", "=", "<", an
// apostrophe and spaces, so a lost or doubled encoding step shows up as an unequal part.
TEST_F(FilterParametersTest, AWholeFilterTravelsAsParameters) {
    WebReportsFilter filter;
    filter.GetDatabases().SetActive(true);
    filter.GetDatabases().Include(1);
    filter.GetSites() = ValueSetCondition{kFilterExclude, {"Patches for X", "A & B"}};
    filter.GetComputers().properties.AddCondition(PropertyCondition("OS", std::set<std::string>{"Linux", "<none>"}),
                                                  false);
    filter.GetComputers().lastReportTime = LastReportTimeCondition(7200, 1);
    filter.GetComputers().adPaths.Add("OU=Sales,DC=corp", kFilterInclude);
    filter.GetComputers().adPaths.Add("OU=Old,DC=corp", kFilterExclude);
    filter.GetComputers().groups = ValueSetCondition{kFilterInclude, {"Main/Patches for X/4"}};
    PatchelConditions& p = filter.GetPatchels();
    p.AddID({5, 12}, true);
    p.AddCategory("Security", true);
    p.AddCVE("CVE-1", false);
    p.SetReleaseStart(Date{15, 3, 2007}, false);
    p.AddCommentCondition("it's done", true, kCommentContains);
    p.AddCommentCondition("x", false, kCommentEndsWith);

    URLParameters removal;
    URLParameters written;
    WriteFilterParameters(filter, context_, removal, written);
    // The site's display name is percent-encoded inside the value itself, before any encoding of
    // the query text. Site 5 with Patchel 12 therefore becomes "Patches%20for%20X/12".
    EXPECT_EQ(written.GetParameter("filterPatchelSelect").GetValues(),
              std::vector<std::string>{"Patches%20for%20X/12"});
    EXPECT_EQ(written.GetValue("CommentCount"), "2");
    // The paths come out sorted by path, "OU=Old" before "OU=Sales", not in the order they were
    // added; the leading digit takes no part in the sorting.
    EXPECT_EQ(written.GetParameter("ADOption").GetValues(),
              (std::vector<std::string>{"2OU=Old,DC=corp", "1OU=Sales,DC=corp"}));
    // Through a query text, as a link carries it.
    const URLParameters carried = Parse(written.ToQueryString());
    WebReportsFilter read;
    ReadFilterParameters(carried, context_, read, kNow);
    EXPECT_TRUE(read.GetComputers().Equals(filter.GetComputers()));
    EXPECT_TRUE(read.GetPatchels().Equals(filter.GetPatchels()));
    EXPECT_TRUE(read.GetSites().Equals(filter.GetSites()));
    // One "Database" value, "Branch", limits the filter to exactly that database, so ID 0 is
    // refused after reading.
    EXPECT_FALSE(read.GetDatabases().Accepts(0));
    EXPECT_TRUE(read.GetDatabases().Accepts(1));

    // Removing them leaves every other parameter.
    URLParameters request = carried;
    request.AddValue("page", "ComputerListReport");
    request.AddValue("CompressedFilter", "f1_0");
    request.AddValue("OldSavedFilterName", "ann/x");
    RemoveFilterParameters(request);
    // Comparing the whole text, not single names, makes any filter parameter left behind fail the
    // test.
    EXPECT_EQ(request.ToQueryString(), "page=ComputerListReport");

    // A huge comment count costs nothing and names rows that are not there.
    URLParameters huge = Parse("CommentCount=4000000000&page=x");
    RemoveFilterParameters(huge);
    EXPECT_EQ(huge.ToQueryString(), "page=x");
    // Reading is strict where removal is lenient: the count promises rows 0 to 2, but just row 0
    // has its "CommentFilter" parameter.
    EXPECT_THROW(ReadPatchelParameters(Parse("CommentCount=3&CommentFilter-0=Include"), context_),
                 URLParameterNotFound);
}

// Writing clears the category, release date and comment parameters of the Patchel part only while
// that part is active. "PatchelIDFilter" goes in either case, and the site parameters are
// replaced. Callers that want none left use RemoveFilterParameters.
TEST_F(FilterParametersTest, AnInactivePatchelPartLeavesItsParameters) {
    WebReportsFilter filter;
    filter.GetSites() = ValueSetCondition{kFilterInclude, {"S"}};
    URLParameters removal = Parse(
        "CategoryFilter=Include&filterCategorySelect=A&SourceReleaseDateFilter=Include&CommentCount=1&CommentFilter-0="
        "Include"
        "&PatchelIDFilter=Include&SiteFilter=Old");
    URLParameters written;
    WriteFilterParameters(filter, context_, removal, written);
    EXPECT_TRUE(removal.HasParameter("CategoryFilter"));
    EXPECT_TRUE(removal.HasParameter("SourceReleaseDateFilter"));
    EXPECT_TRUE(removal.HasParameter("CommentFilter-0"));
    EXPECT_FALSE(removal.HasParameter("PatchelIDFilter"));
    EXPECT_FALSE(removal.HasParameter("SiteFilter"));
    EXPECT_EQ(written.GetValue("SiteFilter"), "S");
}

TEST_F(FilterParametersTest, FilterNamesAndScripts) {
    URLParameters parameters = Parse("FilterName=Reports");
    QualifyFilterName(parameters, "joe");
    EXPECT_EQ(parameters.GetValue("FilterName"), "joe/Reports");
    URLParameters qualified = Parse("FilterName=ann%2Fx");
    // A name that already contains "/" has an owner and is left as it is, so running the step
    // again does no harm.
    QualifyFilterName(qualified, "joe");
    EXPECT_EQ(qualified.GetValue("FilterName"), "ann/x");
    const URLParameters stored = Parse(QualifyStoredQueryFilterName("page=A&FilterName=my+one", "web admin"));
    // Owner and name are each percent-encoded around the separating "/". These sequences belong to
    // the identifier and remain after the query text has been decoded.
    EXPECT_EQ(stored.GetValue("FilterName"), "web%20admin/my%20one");
    EXPECT_EQ(stored.GetValue("page"), "A");
    // Compared to the letter, because the script reaches form fields by name; a renamed field here
    // needs the same change in the forms that use it.
    EXPECT_EQ(
        EditFilterFormSubmitScript(),
        "function EditFilterFormSubmit( formName, filterName ) \n{\n  formName.FilterName.value = filterName;\n}\n");
    EXPECT_EQ(RenameFilterFormSubmitScript(),
              "function RenameFilterFormSubmit(formName, filterName, creator) \n{\n"
              "  formName.FilterToDelete.value = filterName;\n  formName.FilterCreator.value = creator;\n"
              "  formName.RenameFilter.value = 1;\n  formName.FilterName.value = creator + \"/\" + filterName;\n}\n");
    EXPECT_NE(DeleteFilterFormSubmitScript().find("formName.FilterCreator.value = creator;"), std::string::npos);
}

// ---- The two filters of a request, over a reporting database ----

class ReportFilterRequestTest : public ReportingDatabaseTest {
protected:
    void SetUp() override { CreateWebReportsSettingsKeys("localhost"); }
    // Stores the filter under its owner and name, so SetOwnerAndName must come first; the tests
    // then refer to it as "owner/name".
    void Save(const WebReportsFilter& filter) { database_.WriteSavedFilter(context_, filter); }

    TemporaryInstallationRoot root_;
    TwoDatabases global_;
    SiteContext context_{global_, &database_};
};

TEST_F(ReportFilterRequestTest, ASavedFilterNamedInTheRequestIsMergedIn) {
    WebReportsFilter saved;
    saved.SetOwnerAndName("ann", "Security");
    saved.GetPatchels().AddCategory("Security", true);
    saved.GetDatabases().SetActive(true);
    saved.GetDatabases().Include(0);
    Save(saved);
    const WebReportsUser ann = WebReportsUser::ForName("ann");
    // The user and session must be set before the request is read, because the key written into
    // "CompressedFilter" is tied to this login.
    context_.SetUser("ann", "session-a");
    InitDataContextFilters(context_, ann);
    URLParameters request =
        Parse("page=ComputerListReport&FilterName=ann%2FSecurity&SiteFilterType=Include&SiteFilter=S");
    ReadReportFilterFromRequest(context_, request, ann, kNow);
    const WebReportsFilter& filter = context_.GetReportFilter();
    EXPECT_TRUE(filter.GetPatchels().HasCategory("Security"));
    EXPECT_TRUE(filter.GetSites().Accepts("S"));
    // The result holds the parts of both sources: category and databases from the saved filter,
    // the site from the explicit parameters.
    EXPECT_TRUE(filter.GetDatabases().Accepts(0));
    EXPECT_FALSE(filter.GetDatabases().Accepts(1)) << "the saved filter's databases exclude the others";
    EXPECT_FALSE(request.HasParameter("FilterName"));
    EXPECT_EQ(request.GetValue("OldSavedFilterName"), "ann/Security");
    EXPECT_FALSE(request.HasParameter("SiteFilter")) << "the explicit parameters went behind the key";

    // The next page gets the filter back from the key, for this login only.
    WebReportsDataContext next(global_, &database_);
    // A new context stands for the next request. Nothing is shared with the first one in memory
    // held by the context, so the category can come back only through the key.
    next.SetUser("ann", "session-a");
    URLParameters following = Parse("page=X&CompressedFilter=" + request.GetValue("CompressedFilter"));
    ReadReportFilterFromRequest(next, following, ann, kNow);
    EXPECT_TRUE(next.GetReportFilter().GetPatchels().HasCategory("Security"));
    WebReportsDataContext stranger(global_, &database_);
    stranger.SetUser("bob", "session-b");
    URLParameters stolen = Parse("page=X&CompressedFilter=" + request.GetValue("CompressedFilter"));
    ReadReportFilterFromRequest(stranger, stolen, WebReportsUser::ForName("bob"), kNow);
    // A key stored under another login raises no error; the request simply continues with an
    // inactive filter.
    EXPECT_FALSE(stranger.GetReportFilter().IsActive());

    // "SaveFilter" keeps "FilterName" for the save page.
    WebReportsDataContext saving(global_, &database_);
    URLParameters save = Parse("SaveFilter=1&FilterName=ann%2FSecurity");
    ReadReportFilterFromRequest(saving, save, ann, kNow);
    EXPECT_TRUE(save.HasParameter("FilterName"));
    // The named filter is not applied either: with the flag set, the name is the target for
    // saving, not a filter to load.
    EXPECT_FALSE(saving.GetReportFilter().IsActive());

    // This function does not add the owner itself. An unqualified name must have gone through
    // QualifyFilterName first, or it is refused as a malformed identifier.
    EXPECT_THROW(
        {
            URLParameters bad = Parse("FilterName=no-slash");
            ReadReportFilterFromRequest(saving, bad, ann, kNow);
        },
        BadWebReportsFilterID);
}

TEST_F(ReportFilterRequestTest, AnotherUsersFilterNeedsTheServersLeave) {
    WebReportsFilter saved;
    saved.SetOwnerAndName("ann", "Mine");
    saved.GetSites() = ValueSetCondition{kFilterInclude, {"S"}};
    Save(saved);
    WebReportsConfiguration::Instance().SetReportsValue("AllowUserFilter", "0");
    const WebReportsUser bob = WebReportsUser::ForName("bob");
    URLParameters request = Parse("FilterName=ann%2FMine");
    // With the setting at "0", a user who is neither the owner nor an administrator gets an
    // exception, and the context's report filter stays inactive.
    EXPECT_THROW(ReadReportFilterFromRequest(context_, request, bob, kNow), ExceptionPL);
    EXPECT_FALSE(context_.GetReportFilter().IsActive());
    URLParameters asOwner = Parse("FilterName=ann%2FMine");
    ReadReportFilterFromRequest(context_, asOwner, WebReportsUser::ForName("ann"), kNow);
    EXPECT_TRUE(context_.GetReportFilter().IsActive());
    URLParameters asAdministrator = Parse("FilterName=ann%2FMine");
    WebReportsDataContext other(global_, &database_);
    ReadReportFilterFromRequest(other, asAdministrator, WebReportsUser::ForNameAndAdmin("root", true), kNow);
    EXPECT_TRUE(other.GetReportFilter().IsActive());
    // The setting was changed on the shared configuration instance, not on the fixture, so it is
    // put back for tests that run later.
    WebReportsConfiguration::Instance().SetReportsValue("AllowUserFilter", "1");
}

TEST_F(ReportFilterRequestTest, ASavedUserFilterRestrictsToItsDatabases) {
    WebReportsFilter branchOnly;
    branchOnly.SetOwnerAndName("root", "Branch only");
    branchOnly.GetDatabases().SetActive(true);
    branchOnly.GetDatabases().Include(1);
    branchOnly.GetComputers().adPaths.Add("OU=Branch", kFilterInclude);
    Save(branchOnly);
    WebReportsFilter noDatabases;
    noDatabases.SetOwnerAndName("root", "Any database");
    // Has a site condition but leaves the database part untouched, to separate "no database rows"
    // from "rows that name one database".
    noDatabases.GetSites() = ValueSetCondition{kFilterExclude, {"S"}};
    Save(noDatabases);

    struct Case {
        const char* what;
        WebReportsUser user;
        bool main;
        bool branch;
        bool computerPart;
    };
    WebReportsUser restricted = WebReportsUser::ForName("carl");
    restricted.SetSetting("SavedUserFilter", "root/Branch only");
    WebReportsUser sitesOnly = WebReportsUser::ForName("dora");
    sitesOnly.SetSetting("SavedUserFilter", "root/Any database");
    // Carries the same setting as the restricted user, so the administrator flag alone accounts
    // for the different result.
    WebReportsUser administrator = WebReportsUser::ForNameAndAdmin("root", true);
    administrator.SetSetting("SavedUserFilter", "root/Branch only");
    const Case cases[] = {
        {"the filter's database rows name the only database", restricted, false, true, true},
        {"a filter without database rows leaves every database", sitesOnly, true, true, false},
        {"an administrator is never restricted", administrator, true, true, false},
        {"no setting, no restriction", WebReportsUser::ForName("eve"), true, true, false},
    };
    // Each user gets a fresh context, so no restriction is carried from one row to the next.
    for (const Case& c : cases) {
        WebReportsDataContext context(global_, &database_);
        InitDataContextFilters(context, c.user);
        EXPECT_EQ(context.AcceptsDatabase(0), c.main) << c.what;
        EXPECT_EQ(context.AcceptsDatabase(1), c.branch) << c.what;
        // The AD path of "Branch only" makes the computer part active, which proves that the whole
        // saved filter restricts the user and not just its database rows.
        EXPECT_EQ(context.GetRestrictionFilter().GetComputers().IsActive(), c.computerPart) << c.what;
    }
    // A restriction whose filter is gone shows no database at all.
    WebReportsUser orphaned = WebReportsUser::ForName("gus");
    orphaned.SetSetting("SavedUserFilter", "root/Deleted");
    WebReportsDataContext withoutFilter(global_, &database_);
    InitDataContextFilters(withoutFilter, orphaned);
    // A setting that names a missing filter closes everything, in contrast to having no setting,
    // which opens everything. Treating the two alike would show a restricted user all databases
    // once the filter is deleted.
    EXPECT_FALSE(withoutFilter.AcceptsDatabase(0));
    EXPECT_FALSE(withoutFilter.AcceptsDatabase(1));

    WebReportsUser malformed = WebReportsUser::ForName("fay");
    malformed.SetSetting("SavedUserFilter", "no-slash");
    WebReportsDataContext context(global_, &database_);
    // A setting without "/" cannot be an identifier and throws, unlike a well-formed name whose
    // filter does not exist.
    EXPECT_THROW(InitDataContextFilters(context, malformed), BadWebReportsFilterID);
}

}  // namespace
