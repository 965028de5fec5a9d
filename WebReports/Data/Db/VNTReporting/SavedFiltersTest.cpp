/*
 * Checks what survives when filters are written to the reporting database and read back, and looks
 * at the stored rows with direct SQL as well. The fixture joins the database of its base class
 * with two fakes, which know two databases and one site, and the tests hand the resulting context
 * to the filter writes and reads. A single read starts from a filter that carries just its owner
 * and name; these pick the rows, and the conditions are filled in from them. Expected values
 * therefore have to agree with the names and numbers the fakes answer.
 */
#include <gtest/gtest.h>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"

namespace {

// Two registered databases, one of them disabled, and one site.
class TwoDatabases : public NoSessionsGlobalState {
public:
    std::vector<RemoteDatabaseEntry> EnumerateRemoteDatabases() override {
        RemoteDatabaseEntry main("Main");
        RemoteDatabaseEntry old("Old");
        old.disabled = true;
        return {main, old};
    }
    // This must stay the inverse of GetDatabaseName: "Main" is 0 and "Old" is 1. An unknown name
    // gives -1, since 0 is a real database.
    std::int32_t GetDatabaseID(std::string_view name) override { return name == "Main" ? 0 : (name == "Old" ? 1 : -1); }
    std::string GetDatabaseName(std::int32_t id) override { return id == 0 ? "Main" : (id == 1 ? "Old" : ""); }
};

// Knows one site under two keys, number 5 and the name "Patches for X". The three overrides have
// to agree on that pair; whatever else is asked for gets an empty name, no number or false.
class SiteContext : public WebReportsDataContext {
public:
    using WebReportsDataContext::WebReportsDataContext;
    std::string GetSiteDisplayName(std::int32_t siteID) override { return siteID == 5 ? "Patches for X" : ""; }
    std::optional<std::int32_t> FindSiteByDisplayName(std::string_view name) override {
        return name == "Patches for X" ? std::optional<std::int32_t>(5) : std::nullopt;
    }
    bool HasSiteNamed(std::string_view name) override { return name == "Patches for X"; }
};

class SavedFiltersTest : public ReportingDatabaseTest {
protected:
    WebReportsFilter Filter(const char* owner, const char* name) {
        WebReportsFilter filter;
        filter.SetOwnerAndName(owner, name);
        return filter;
    }
    TemporaryInstallationRoot root_;
    TwoDatabases global_;
    // Declared after global_ because it is built from a reference to it, and members are
    // constructed in the order of their declaration.
    SiteContext context_{global_, &database_};
};

TEST_F(SavedFiltersTest, FiltersRoundTrip) {
    // The quotes in owner and name would end an SQL literal early if the texts were pasted into a
    // statement unescaped.
    WebReportsFilter filter = Filter("o'hara", "late 'ones'");
    filter.GetDatabases().SetActive(true);
    filter.GetDatabases().Include(0);
    // The false makes this an excluding condition, as GetMode shows after the read. Its two values
    // matter for the row count below.
    filter.GetComputers().properties.AddCondition(PropertyCondition("OS", std::set<std::string>{"B", "A"}), false);
    filter.GetComputers().lastReportTime = LastReportTimeCondition(3600, 1);
    filter.GetComputers().adPaths.Add("OU=A", kFilterInclude);
    filter.GetComputers().groups = ValueSetCondition{kFilterExclude, {"Main/Patches for X/4"}};
    PatchelConditions& p = filter.GetPatchels();
    p.AddCategory("Security", false);
    p.AddID({5, 12}, true);
    p.AddCommentCondition("abc", false, kCommentStartsWith);
    p.SetReleaseStart(Date{15, 3, 2007}, true);
    p.SetReleaseEnd(Date{1, 1, 2008}, true);
    filter.GetSites() = ValueSetCondition{kFilterInclude, {"Patches for X"}};
    database_.WriteSavedFilter(context_, filter);
    // The name comes first here and the owner second, the reverse of Filter(). The capitals show
    // that the name is matched without regard to case.
    EXPECT_TRUE(database_.SavedFilterExists("LATE 'ONES'", "o'hara"));
    // One row is stored for each value of a property condition, so OS with "A" and "B" gives two,
    // both with Direction 0 for exclude. The excluded group and category do not add to this count.
    EXPECT_EQ(fixture_.QueryText("select count(*) from SAVED_COLUMN_HEADINGS_FILTERS where Type = 2 and Direction = 0"),
              "2");
    EXPECT_EQ(fixture_.QueryText("select Value from SAVED_COLUMN_HEADINGS_FILTERS where Name = "
                                 "'SourceReleaseStartDateFilter'"),
              "733115");

    // Carries no conditions yet, so what is checked below can only have come from the rows.
    WebReportsFilter read = Filter("o'hara", "late 'ones'");
    std::vector<std::int32_t> databases;
    database_.ReadSavedFilter(context_, read, databases);
    // The databases come back in a list of their own, as numbers: 0 is "Main".
    EXPECT_EQ(databases, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(read.GetComputers().properties.GetMode("os"), kFilterExclude);
    EXPECT_TRUE(read.GetComputers().lastReportTime.active);
    EXPECT_EQ(read.GetComputers().groups.mode, kFilterExclude);
    EXPECT_EQ(read.GetPatchels().categoryMode, kFilterExclude);
    ASSERT_EQ(read.GetPatchels().ids.size(), 1u);
    EXPECT_EQ(read.GetPatchels().ids[0], (PatchelIdentity{5, 12}));
    ASSERT_EQ(read.GetPatchels().comments.size(), 1u);
    EXPECT_EQ(read.GetPatchels().comments[0].match, kCommentStartsWith);
    EXPECT_EQ(read.GetPatchels().releaseStart, (Date{15, 3, 2007}));
    EXPECT_EQ(read.GetSites().values, (std::set<std::string>{"Patches for X"}));

    // Writing again replaces the rows.
    WebReportsFilter empty = Filter("o'hara", "late 'ones'");
    database_.WriteSavedFilter(context_, empty);
    // A filter exists only through its rows. The empty one has no condition to store, so once the
    // old rows are replaced nothing is left to find.
    EXPECT_FALSE(database_.SavedFilterExists("late 'ones'", "o'hara"));
}

TEST_F(SavedFiltersTest, AllFiltersLeaveOutThoseOfDisabledDatabases) {
    WebReportsFilter good = Filter("ann", "good");
    good.GetPatchels().AddSource("Vendor", true);
    database_.WriteSavedFilter(context_, good);
    WebReportsFilter old = Filter("ann", "old");
    old.GetDatabases().SetActive(true);
    // Number 1 is "Old", which the fake reports as disabled, so this filter has to be missing from
    // the full read. The one named "good" has no database condition and stays.
    old.GetDatabases().Include(1);
    database_.WriteSavedFilter(context_, old);
    // Has the same name as ann's first filter but another owner, so it must not overwrite that
    // one.
    WebReportsFilter other = Filter("bob", "good");
    // No site is called "Gone" in SiteContext. The name is missing after the read, while the
    // filter itself stays with its other site.
    other.GetSites() = ValueSetCondition{kFilterInclude, {"Patches for X", "Gone"}};
    database_.WriteSavedFilter(context_, other);
    std::vector<WebReportsFilter> filters;
    database_.ReadAllSavedFilters(context_, filters);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].GetOwner(), "ann");
    EXPECT_EQ(filters[1].GetOwner(), "bob");
    EXPECT_EQ(filters[1].GetSites().values, (std::set<std::string>{"Patches for X"}));
    database_.RemoveSavedFiltersOfUser("ann");
    // Emptied first so that the count below reflects this read alone.
    filters.clear();
    database_.ReadAllSavedFilters(context_, filters);
    EXPECT_EQ(filters.size(), 1u);
}

TEST_F(SavedFiltersTest, OnlyValidReleaseDatesAreStored) {
    WebReportsFilter filter = Filter("ann", "from 2007");
    filter.GetPatchels().SetReleaseStart(Date{15, 3, 2007}, true);
    database_.WriteSavedFilter(context_, filter);
    // The end date was never set and stores no row, so the start date is the one match for the
    // pattern.
    EXPECT_EQ(fixture_.QueryText("select count(*) from SAVED_COLUMN_HEADINGS_FILTERS where Name like 'SourceRelease%'"),
              "1");
    WebReportsFilter read = Filter("ann", "from 2007");
    std::vector<std::int32_t> databases;
    database_.ReadSavedFilter(context_, read, databases);
    // Nothing but the start row was stored under these names, and the include mode still comes
    // back with it.
    EXPECT_EQ(read.GetPatchels().releaseDateMode, kFilterInclude);
    EXPECT_EQ(read.GetPatchels().releaseStart, (Date{15, 3, 2007}));
    EXPECT_FALSE(read.GetPatchels().releaseEnd.IsValid());
}

// A property condition whose mode is off is stored with Direction 1 and
// comes back as an Include condition; one without values stores no row and
// is lost.
TEST_F(SavedFiltersTest, APropertyConditionWithoutModeReloadsIncludedAndOneWithoutValuesIsLost) {
    WebReportsFilter filter = Filter("ann", "modes");
    PropertyConditions& properties = filter.GetComputers().properties;
    properties.Add(PropertyCondition("OS", std::string("Linux")), kFilterOff);
    properties.Add(PropertyCondition("CPU", std::string("x86")), kFilterExclude);
    properties.Add(PropertyCondition("Owner", std::set<std::string>{}), kFilterInclude);
    database_.WriteSavedFilter(context_, filter);
    struct Case {
        const char* name;
        const char* rows;  // "Value:Direction" of its Type 2 rows
    };
    const Case cases[] = {{"OS", "Linux:1"}, {"CPU", "x86:0"}, {"Owner", ""}};
    for (const Case& c : cases) {
        // string_agg over no rows yields null, which coalesce turns into an empty text. That is
        // how "Owner", with no values and hence no rows, can be compared with "".
        EXPECT_EQ(fixture_.QueryText("select coalesce(string_agg(Value || ':' || Direction, ' '), '') from "
                                     "SAVED_COLUMN_HEADINGS_FILTERS where Type = 2 and Name = '" +
                                     std::string(c.name) + "'"),
                  c.rows)
            << c.name;
    }

    WebReportsFilter read = Filter("ann", "modes");
    std::vector<std::int32_t> databases;
    database_.ReadSavedFilter(context_, read, databases);
    const PropertyConditions& back = read.GetComputers().properties;
    // Written as kFilterOff and read as kFilterInclude: Direction has 0 for exclude and 1 for the
    // rest, so "off" cannot be told from "include" once stored.
    EXPECT_EQ(back.GetMode("os"), kFilterInclude);
    ASSERT_NE(back.Find("os"), nullptr);
    EXPECT_TRUE(back.Find("os")->HasValue("Linux"));
    EXPECT_EQ(back.GetMode("cpu"), kFilterExclude);
    EXPECT_EQ(back.Find("owner"), nullptr);
    EXPECT_FALSE(back.HasMode("owner"));
}

}  // namespace
