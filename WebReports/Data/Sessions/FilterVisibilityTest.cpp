// The report filter against the data, over a generated deployment: a table of
// filters (read from request parameters as the pages send them, merged, and
// set as restrictions), each with the SQL that selects the same computers
// from the server database. Computers carry Active Directory paths (one
// missing, one an error) and belong to manual computer groups.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Targeting/TargetingFields.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/FilterParameters/FilterParameters.h"
#include "WebReports/Data/Sessions/SessionDataContext.h"
#include "WebReports/Data/Sessions/SessionDeploymentTest.h"
#include "WebReports/Data/Sessions/SessionGlobalState.h"

namespace {

// Goes to ReadFilterParameters alone; the last report test itself compares with the current time
// it reads.
constexpr std::int64_t kNow = 4102444800;  // bounds the intervals read: 2100-01-01
// Some cases below write this number as a plain 4 in their SQL, so both must change together.
constexpr std::uint32_t kADPathObject = 4;
// The request parameters of the cases end their group values in 60 and 61, which must agree with
// these two constants.
constexpr std::int32_t kSalesGroup = 60;
constexpr std::int32_t kDevGroup = 61;

// The computers' Active Directory path results: a path, none, or an error.
struct ADResult {
    ComputerID computer;
    const char* path;  // null: no result
    // When set, path holds the error's text and the computer counts as having no path.
    bool failure;
};
// The rows are chosen to part the rules from each other. 1000 and 1001 lie under both West and
// Sales, 1002 under Sales without West. 1005 has no row and 1006 has an error, so neither has a
// path. 1007 is written in lower case and shows that the search respects letter case.
constexpr ADResult kADResults[] = {
    {1000, "CN=1000,OU=West,OU=Sales,DC=corp", false},
    {1001, "CN=1001,OU=West,OU=Sales,DC=corp", false},
    {1002, "CN=1002,OU=East,OU=Sales,DC=corp", false},
    {1003, "CN=1003,OU=Dev,DC=corp", false},
    {1004, "CN=1004,OU=Dev,DC=corp", false},
    {1006, "Singular expression refers to nonexistent object.", true},
    {1007, "cn=1007,ou=sales,dc=corp", false},
};

// Adds directory paths and two groups to the deployment before a test opens its
// SessionGlobalState, so that LoadAll finds them in the database.
class FilterVisibilityTest : public SessionDeploymentTest {
protected:
    void SetUp() override {
        SessionDeploymentTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone; without this test
        // the inserts below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        StoreActionSiteMasthead();
        // The reserved property of the paths, as the action site defines the
        // others, and the computers' results.
        Execute(
            "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
            "ContentType, Name, Fields) select " +
            std::to_string(kADPathObject) +
            ", IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, 'Active Directory Path', Fields "
            "from LOCAL_OBJECT_DEFS where ID = 1 and IsPatchel = 0");
        // Gives the new object the version row of object 1, to go with the definition copied from
        // the same object above.
        Execute("insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) select Sitename, " +
                std::to_string(kADPathObject) +
                ", IsPatchel, LatestVersion, FirstVersion from VERSIONS where ID = 1 and IsPatchel = 0 and Sitename "
                "= 'ActionSite'");
        // The text is stored with a closing line break and a count of one. For 1006 that one value
        // is the error text, so ResultMatches counts no answers. The texts go into the SQL
        // unescaped and must not contain a single quote.
        for (const ADResult& result : kADResults)
            Execute(
                "insert into QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, "
                "ResultsCount, ResultsText, ReportNumber) values (" +
                std::to_string(kActionSiteID) + ", " + std::to_string(kADPathObject) + ", 1, " +
                std::to_string(result.computer) + ", " + (result.failure ? "1" : "0") + ", 0, 1, '" + result.path +
                "' || E'\\n', 1)");
        // The Dev group leaves out 1004, although its path is under OU=Dev, so a group test cannot
        // pass by accident through the paths.
        AddGroup(kSalesGroup, "Sales machines", {1000, 1001, 1002});
        AddGroup(kDevGroup, "Dev machines", {1003});
        // The closing line break is cut off, because the name is later sent as a filter value and
        // compared with the bare answer.
        name1000_ = QueryText(
            "select rtrim(ResultsText, E'\\n') from QUESTIONRESULTS where ComputerID = 1000 and SiteID = 1 and "
            "AnalysisID = 1 and PropertyID = 1");
    }

    // A group is stored as a database object whose type field says ComputerGroup and whose
    // targeting lists its members. The targeting must be written into the object before
    // CreateObject stores it.
    void AddGroup(std::int32_t id, const std::string& name, const ComputerIDSet& members) {
        DatabaseObject group(CPropertiesRow(kActionSiteName, static_cast<std::uint32_t>(id), true, ManyVersion(), 0,
                                            ZonedTime(), "", 0, name));
        group.SetFieldText("Patchel Type", ConstData(std::string_view("ComputerGroup")));
        TargetingFields targeting;
        targeting.SetComputerIDs(members);
        targeting.Write(group);
        CreateObject(*connection_, group);
    }

    // The set drops order and duplicates, so the queries need neither "order by" nor "distinct".
    std::set<ComputerID> Sql(const std::string& sql) {
        std::set<ComputerID> ids;
        for (const std::string& id : QueryColumn(sql)) ids.insert(static_cast<ComputerID>(std::stoul(id)));
        return ids;
    }

    // Plays one request from start to end: a new context, both filters read from query strings,
    // the sets prepared, the computers of database 0 collected. The login separates the cached
    // results of different cases.
    std::set<ComputerID> Visible(SessionGlobalState& state, const std::string& report, const std::string& restriction,
                                 const std::string& login) {
        SessionDataContext context(state, nullptr);
        context.SetUser("someone", login);
        context.GetRestrictionFilter().GetDatabases().Include(0);
        context.GetReportFilter().GetDatabases().Include(0);
        URLParameters reportParameters;
        reportParameters.ParseQueryString(report);
        ReadFilterParameters(reportParameters, context, context.GetReportFilter(), kNow);
        URLParameters restrictionParameters;
        restrictionParameters.ParseQueryString(restriction);
        ReadFilterParameters(restrictionParameters, context, context.GetRestrictionFilter(), kNow);
        // Must follow the reading of both filters, since the sets are prepared from what they hold
        // at this point.
        context.PrepareVisibleSets();
        std::set<ComputerID> ids;
        if (const VisibleComputerSet* computers = context.FindVisibleComputers(0))
            ids.insert(computers->begin(), computers->end());
        // The database condition is asked separately: "Database=Nowhere" yields no computers
        // because of this line, whatever the set holds.
        if (!context.AcceptsDatabase(0)) ids.clear();
        return ids;
    }

    std::string name1000_;
};

// A path of the table's results, through SQL: the computers whose path
// contains the text byte for byte.
std::string Containing(const std::string& text) {
    // Errors are left out because their text is no path. position counts from 1 and gives 0 when
    // nothing is found, and it respects letter case as std::string::find does.
    return "select ComputerID from QUESTIONRESULTS where AnalysisID = " + std::to_string(kADPathObject) +
           " and IsFailure = 0 and position('" + text + "' in ResultsText) > 0";
}

// Must stay free of a "where" clause, since the cases append " where ..." or " except ..." to it.
const std::string kAll = "select ComputerID from COMPUTERS";

TEST_F(FilterVisibilityTest, EveryPartSelectsWhatSQLSelects) {
    SessionGlobalState state(configuration_);
    ASSERT_TRUE(state.ConnectDatabase(Good(), false));
    state.ServiceForegroundTasks();
    LoadAll(state);
    // Guards against an empty deployment, where the filters and the SQL would agree on nothing at
    // all.
    ASSERT_EQ(Sql(kAll).size(), 8u);
    ASSERT_FALSE(name1000_.empty());
    // Lets URLParameter do the encoding and keeps what follows the first "=", so the generated
    // name can be put into any query string.
    const std::string pair = URLParameter::WithValue("v", name1000_).ToQueryPart();
    const std::string name = pair.substr(pair.find('=') + 1);
    const std::string names =
        "select ComputerID from QUESTIONRESULTS where SiteID = 1 and AnalysisID = 1 and "
        "PropertyID = 1 and rtrim(ResultsText, E'\\n') = '" +
        name1000_ + "'";
    // The encoded display name of the action site, the middle part of a group value: "Main%2F",
    // this text and "%2F60" decode to "Main/ActionSite (Main)/60".
    const std::string sales = "ActionSite%20(Main)";

    struct Case {
        const char* what;
        std::string report;       // request parameters of the report filter
        std::string restriction;  // those of the restriction filter
        std::string sql;
    };
    // In ADOption the leading 1 includes the path after it and 2 excludes it. Where Sales is
    // excluded and West under Sales included, Sales comes first in path order: 1000, 1001 and 1002
    // contain it and are refused. The others contain neither path and are refused because an
    // Include exists. The expected set is therefore empty, as the SQL also finds: the West
    // computers except the Sales ones.
    const Case cases[] = {
        {"no condition", "", "", kAll},
        {"a property value included",
         "PropertyFilter=Computer+Name&Computer+NameType=Include&Computer+NameValues=" + name, "", names},
        {"a property value excluded",
         "PropertyFilter=Computer+Name&Computer+NameType=Exclude&Computer+NameValues=" + name, "",
         kAll + " except " + names},
        {"computers without the property",
         "PropertyFilter=Active+Directory+Path&Active+Directory+PathType=Include&Active+Directory+PathValues=%3Cnot+"
         "reported%3E",
         "", kAll + " except select ComputerID from QUESTIONRESULTS where AnalysisID = 4"},
        {"computers whose property is an error",
         "PropertyFilter=Active+Directory+Path&Active+Directory+PathType=Include&Active+Directory+PathValues=%3Cerror%"
         "3E",
         "", "select ComputerID from QUESTIONRESULTS where AnalysisID = 4 and IsFailure = 1"},
        {"a directory path included: contains, byte-exact", "ADOption=1OU%3DSales%2CDC%3Dcorp", "",
         Containing("OU=Sales,DC=corp")},
        {"the same path in other letter case", "ADOption=1ou%3Dsales%2Cdc%3Dcorp", "", Containing("ou=sales,dc=corp")},
        {"a path in the middle of the name", "ADOption=1OU%3DWest", "", Containing("OU=West")},
        {"a path excluded: computers without a path pass", "ADOption=2OU%3DDev%2CDC%3Dcorp", "",
         kAll + " except " + Containing("OU=Dev,DC=corp")},
        {"the first path in path order decides: the include",
         "ADOption=1OU%3DSales%2CDC%3Dcorp&ADOption=2OU%3DWest%2COU%3DSales%2CDC%3Dcorp", "",
         Containing("OU=Sales,DC=corp")},
        {"the first path in path order decides: the exclude",
         "ADOption=2OU%3DSales%2CDC%3Dcorp&ADOption=1OU%3DWest%2COU%3DSales%2CDC%3Dcorp", "",
         Containing("OU=West,OU=Sales,DC=corp") + " except " + Containing("OU=Sales,DC=corp")},
        {"a group included", "GroupFilterType=Include&GroupFilter=Main%2F" + sales + "%2F60", "",
         "select ComputerID from COMPUTERS where ComputerID in (1000, 1001, 1002)"},
        {"two groups included",
         "GroupFilterType=Include&GroupFilter=Main%2F" + sales + "%2F60&GroupFilter=Main%2F" + sales + "%2F61", "",
         "select ComputerID from COMPUTERS where ComputerID in (1000, 1001, 1002, 1003)"},
        {"a group excluded", "GroupFilterType=Exclude&GroupFilter=Main%2F" + sales + "%2F60", "",
         kAll + " where ComputerID not in (1000, 1001, 1002)"},
        {"a group of another database included", "GroupFilterType=Include&GroupFilter=Other%2F" + sales + "%2F60", "",
         kAll + " where false"},
        {"a group of another database excluded", "GroupFilterType=Exclude&GroupFilter=Other%2F" + sales + "%2F60", "",
         kAll},
        {"a group value that names no group", "GroupFilterType=Include&GroupFilter=garbage", "", kAll + " where false"},
        {"the group number written with a leading zero",
         "GroupFilterType=Include&GroupFilter=Main%2F" + sales + "%2F061", "",
         "select ComputerID from COMPUTERS where ComputerID = 1003"},
        {"reported within the last day",
         "LastReportTimeType=Less+Than&LastReportTimeInterval=1&LastReportTimeUnits=Days", "", kAll},
        {"reported more than a day ago",
         "LastReportTimeType=Greater+Than&LastReportTimeInterval=1&LastReportTimeUnits=Days", "",
         kAll + " where false"},
        {"a database that does not exist", "Database=Nowhere", "", kAll + " where false"},
        {"the database by its name", "Database=Main", "", kAll},
        {"the restriction applies with the report filter", "ADOption=1OU%3DSales%2CDC%3Dcorp",
         "PropertyFilter=Computer+Name&Computer+NameType=Exclude&Computer+NameValues=" + name,
         Containing("OU=Sales,DC=corp") + " except " + names},
        {"a restriction the report filter cannot widen", "", "ADOption=1OU%3DDev%2CDC%3Dcorp",
         Containing("OU=Dev,DC=corp")},
        {"a restricted report filter outside the restriction", "ADOption=1OU%3DSales%2CDC%3Dcorp",
         "ADOption=1OU%3DDev%2CDC%3Dcorp", kAll + " where false"},
    };
    // Counted up once per case, in the first of the two calls, so that a case never meets the
    // cached sets of another, while its second call repeats the same login.
    int login = 0;
    for (const Case& c : cases) {
        const std::set<ComputerID> expected = Sql(c.sql);
        EXPECT_EQ(Visible(state, c.report, c.restriction, "login-" + std::to_string(++login)), expected) << c.what;
        // A second request of the same login with the same filters reads the cache.
        EXPECT_EQ(Visible(state, c.report, c.restriction, "login-" + std::to_string(login)), expected) << c.what;
    }
}

TEST_F(FilterVisibilityTest, MergedFiltersSelectWhatSQLSelects) {
    SessionGlobalState state(configuration_);
    ASSERT_TRUE(state.ConnectDatabase(Good(), false));
    state.ServiceForegroundTasks();
    LoadAll(state);
    const auto read = [](SessionDataContext& context, const std::string& query, WebReportsFilter& filter) {
        URLParameters parameters;
        parameters.ParseQueryString(query);
        ReadFilterParameters(parameters, context, filter, kNow);
    };
    struct Case {
        const char* what;
        std::string report;
        std::string saved;
        // What Merge must return: true where the saved filter clashes with the report's, false
        // where it merely adds to it.
        bool conflict;
        std::string sql;
    };
    // In the first case the group condition stops counting, so the excluded path alone removes
    // 1002. In the third, the one path turns from Include to Exclude; with no Include left,
    // computers without a path pass and just 1003 and 1004 go. In the last, both groups end up
    // under Exclude, which removes 1000 to 1003.
    const Case cases[] = {
        {"a saved computer condition takes over the group part's mode (none)",
         "GroupFilterType=Include&GroupFilter=Main%2FActionSite%20(Main)%2F60",
         "ADOption=2OU%3DEast%2COU%3DSales%2CDC%3Dcorp", true, kAll + " except " + Containing("OU=East")},
        {"saved groups of the same mode add to the report's",
         "GroupFilterType=Include&GroupFilter=Main%2FActionSite%20(Main)%2F60",
         "GroupFilterType=Include&GroupFilter=Main%2FActionSite%20(Main)%2F61", false,
         "select ComputerID from COMPUTERS where ComputerID in (1000, 1001, 1002, 1003)"},
        {"a saved exclude of the report's include path wins", "ADOption=1OU%3DDev%2CDC%3Dcorp",
         "ADOption=2OU%3DDev%2CDC%3Dcorp", true, kAll + " except " + Containing("OU=Dev,DC=corp")},
        {"groups of another mode replace the report's mode",
         "GroupFilterType=Include&GroupFilter=Main%2FActionSite%20(Main)%2F60",
         "GroupFilterType=Exclude&GroupFilter=Main%2FActionSite%20(Main)%2F61", true,
         kAll + " where ComputerID not in (1000, 1001, 1002, 1003)"},
    };
    int login = 100;
    for (const Case& c : cases) {
        SessionDataContext context(state, nullptr);
        context.SetUser("someone", "merge-" + std::to_string(++login));
        context.GetRestrictionFilter().GetDatabases().Include(0);
        context.GetReportFilter().GetDatabases().Include(0);
        read(context, c.report, context.GetReportFilter());
        WebReportsFilter saved;
        read(context, c.saved, saved);
        // Merged before the sets are prepared, so they are built from the combined filter.
        EXPECT_EQ(context.GetReportFilter().Merge(saved), c.conflict) << c.what;
        context.PrepareVisibleSets();
        const VisibleComputerSet* computers = context.FindVisibleComputers(0);
        // Here a missing set is a failure, where Visible takes it for an empty one; the assertion
        // also keeps the next line from using a null pointer.
        ASSERT_NE(computers, nullptr);
        EXPECT_EQ(std::set<ComputerID>(computers->begin(), computers->end()), Sql(c.sql)) << c.what;
    }
}

}  // namespace
