// The data context's store walks over two loaded sessions of a generated
// deployment (the same database reached under two names, so every item is
// there twice): walks in database order, finds, the filters' database and
// computer parts, the read hold a handle keeps, and the look-ups by ID.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Base/Text/TextDigests.h"
#include "WebReports/Data/Sessions/SessionDataContext.h"
#include "WebReports/Data/Sessions/SessionDeploymentTest.h"
#include "WebReports/Data/StoreWalks/AnalysisCursors.h"
#include "WebReports/Data/StoreWalks/ComputerLookups.h"
#include "WebReports/Data/StoreWalks/PageRows.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"
#include "WebReports/Data/StoreWalks/RetrievedPropertySelectorInternal.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"

namespace {

// The fixture writes its rows into the generated deployment, then connects that deployment twice
// to one SessionGlobalState, as "Main" (database 0) and "Copy" (database 1). Both sessions read
// the same rows, so an unfiltered walk gives each item once per database: the 8 computers give 16
// items. Tests get their contexts from MakeContext, narrow the filters, and call
// PrepareVisibleSets before they walk.
class StoreWalksTest : public SessionDeploymentTest {
protected:
    void SetUp() override {
        SessionDeploymentTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this test the
        // code below would go on with a deployment that was not set up.
        if (HasFatalFailure()) return;
        // The IDs start at 50 so that tests can tell these Patchels from the deployment's own with
        // a plain ID >= 50.
        for (std::uint32_t id : {50u, 51u}) {
            DatabaseObject patchel(CPropertiesRow(kActionSiteName, id, true, ManyVersion(), 0, ZonedTime(), "", 0,
                                                  "Patchel " + std::to_string(id)));
            // The categories differ so that a filter on "Security" keeps Patchel 50 and hides
            // Patchel 51.
            patchel.SetFieldText("Category", ConstData(std::string(id == 50 ? "Security" : "Other")));
            CreateObject(*connection_, patchel);
        }
        // Three properties named "Owner": two custom ones that differ in
        // relevance and a default one, each answered by computer 1000.
        for (const auto& [id, question, isDefault] :
             {std::tuple{60u, "names of current users", false}, std::tuple{61u, "owner of client", false},
              std::tuple{62u, "value of setting \"owner\" of client", true}}) {
            // The row's ID comes back as the middle part of the property's ID: row 60 is
            // RetrievedPropertyID{1, 60, 1}, and its results below carry SiteID 1, AnalysisID 60,
            // PropertyID 1.
            DatabaseObject property(
                CPropertiesRow(kActionSiteName, id, false, ManyVersion(), 0, ZonedTime(), "", 5, "Owner"));
            // The selector tests take TextDigest of these exact texts to tell the properties named
            // "Owner" apart, so a change of wording here must be made there too.
            property.SetFieldText("Question", ConstData(std::string(question)));
            // Only property 62 gets the field. That makes it the one a bare "Owner" resolves to,
            // while 60 and 61 count as custom.
            if (isDefault) property.SetFieldText("IsDefault", ConstData(std::string("Yes")));
            CreateObject(*connection_, property);
        }
        // Each property has its own answer, so the value that comes back tells which of the three
        // was resolved: alice for 60, bob for 61, carol for 62. The stored text ends in a newline,
        // which the values read back do not have.
        Execute(
            "insert into QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, "
            "ResultsCount, ResultsText, ReportNumber) values (1, 60, 1, 1000, 0, 0, 1, E'alice\n', 1), "
            "(1, 61, 1, 1000, 0, 0, 1, E'bob\n', 1), (1, 62, 1, 1000, 0, 0, 1, E'carol\n', 1)");
        // Comments (one deleted) and result times on the two Patchels.
        Execute(
            "insert into PATCHEL_COMMENTS (SiteID, ID, Username, Comment, IsDeleted, RowID) values "
            "(1, 50, 'ann', 'first look', 0, 1), (1, 50, 'ann', 'withdrawn', 1, 2), (1, 51, 'bob', 'gone', 1, 1)");
        // Three results per database: Patchel 50 is relevant on 1000 and not on 1001, Patchel 51
        // is relevant on 1000. Over two databases that makes the 6 the tests below count. The NULL
        // in Patchel 51's first time is there to show how a missing time is read.
        Execute(
            "insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, FirstBecameRelevant, LastBecameRelevant, "
            "LastBecameNonRelevant, ReportNumber) values "
            "(1, 50, 1000, 1, '2024-01-01 00:00:00', '2024-01-02 00:00:00', NULL, 1), "
            "(1, 50, 1001, 0, NULL, NULL, '2024-01-03 00:00:00', 1), "
            "(1, 51, 1000, 1, NULL, '2024-01-04 00:00:00', NULL, 1)");
        // The state is made only after all rows are written, so that both sessions load them.
        // "Main" is connected first and so has database ID 0, "Copy" ID 1; the tests rely on that
        // order.
        state_ = std::make_unique<SessionGlobalState>(configuration_);
        ASSERT_TRUE(state_->ConnectDatabase(Good("Main"), false));
        // The same database through another server text, so the second
        // session keeps folders of its own.
        RemoteDatabaseEntry copy = Good("Copy");
        // Only the part before the comma changes: "host,5000" becomes "localhost,5000", which
        // reaches the same server under another text.
        copy.server = "localhost," + copy.server.substr(copy.server.find(',') + 1);
        ASSERT_TRUE(state_->ConnectDatabase(copy, false));
        state_->ServiceForegroundTasks();
        LoadAll(*state_);
        // The name is read from the database and not written out here, so the expectations follow
        // whatever the generator gave computer 1000. The rtrim takes off the newline that ends a
        // stored result, since the walks return the value without it.
        name1000_ = QueryText(
            "select rtrim(ResultsText, E'\\n') from QUESTIONRESULTS where ComputerID = 1000 and SiteID = 1 and "
            "AnalysisID = 1 and PropertyID = 1");
    }
    void TearDown() override {
        // The reverse of SetUp: the sessions go first, while the deployment they are connected to
        // is still there.
        state_.reset();
        SessionDeploymentTest::TearDown();
    }

    // The login's visible sets are cached per session with the report
    // filter's parts; a login keeps its restriction, so tests that change it
    // use another login.
    std::unique_ptr<WebReportsDataContext> MakeContext(const std::string& login = "key-1") {
        auto context = std::make_unique<WebReportsDataContext>(*state_, nullptr);
        // The fixture, and with it the sessions, is built anew for each test, so a login may recur
        // in another test. Within one test, contexts with different filters need different logins,
        // or the second would get the visible sets cached for the first.
        context->SetUser("admin", login);
        // As the page set-up fills them: every database accepted.
        context->GetRestrictionFilter().GetDatabases().IncludeAll();
        context->GetReportFilter().GetDatabases().IncludeAll();
        // The context is handed over unprepared. Tests that walk add their filter parts first and
        // call PrepareVisibleSets afterwards, because the visible sets are worked out from the
        // filters as they stand at that call.
        return context;
    }

    // Collects (database ID, value) pairs up to the end, for which a default-made handle stands.
    // The value function is a plain function pointer, to which a lambda does not match during
    // deduction, so callers name both template arguments and pass lambdas without captures. The
    // handle comes by value, but copies share one cursor, so a handle the caller kept would be
    // moved as well; the callers pass temporaries.
    template <typename Handle, typename Value>
    static std::vector<std::pair<std::int32_t, Value>> Walk(Handle handle, Value (*value)(const Handle&)) {
        std::vector<std::pair<std::int32_t, Value>> items;
        for (; !(handle == Handle()); ++handle) items.emplace_back(handle.GetDatabaseID(), value(handle));
        return items;
    }

    std::unique_ptr<SessionGlobalState> state_;
    std::string name1000_;
};

TEST_F(StoreWalksTest, ComputersInDatabaseOrderUnderBothFilters) {
    std::unique_ptr<WebReportsDataContext> context = MakeContext();
    context->PrepareVisibleSets();
    const auto computers = Walk<WebReportsDataContext::ComputerHandle, ComputerID>(
        context->BeginComputers(), [](const WebReportsDataContext::ComputerHandle& h) { return *h; });
    // Eight computers in each of two databases. The check is fatal because the index arithmetic
    // below depends on the size.
    ASSERT_EQ(computers.size(), 16U);
    for (std::size_t index = 0; index < computers.size(); ++index) {
        // Indexes 0 to 7 belong to database 0 and 8 to 15 to database 1: a walk finishes one
        // database before it starts the next.
        EXPECT_EQ(computers[index].first, index < 8 ? 0 : 1);
        // The first item of each database has no predecessor to compare with. At index 8 the walk
        // goes from the highest ID of database 0 back to 1000, so the ascending order holds only
        // inside a database.
        if (index % 8 != 0) {
            EXPECT_LT(computers[index - 1].second, computers[index].second) << "ID order";
        }
    }

    // While a handle lives it holds the sessions for reading.
    {
        // The handle sits in a block of its own so that it is destroyed before the lock is tested
        // again below; the read hold ends with the last handle.
        WebReportsDataContext::ComputerHandle handle = context->FindComputerInDatabase(1000, 1);
        ASSERT_FALSE(handle.AtEnd());
        EXPECT_EQ(*handle, 1000U);
        EXPECT_EQ(handle.GetDatabaseID(), 1);
        EXPECT_TRUE(state_->GetSessionsLock().IsHeldByThisThread());
    }
    EXPECT_FALSE(state_->GetSessionsLock().IsHeldByThisThread());
    // A miss is reported as a handle at the end, not by an exception.
    EXPECT_TRUE(context->FindComputerInDatabase(99999, 0).AtEnd());
    EXPECT_TRUE(context->FindComputerInDatabase(1000, 7).AtEnd()) << "no such database";
    // Mind the argument order: this find takes the database first and the computer second, while
    // FindComputerInDatabase takes the computer first. Both are integers, so the compiler accepts
    // them swapped.
    const WebReportsDataContext::ComputerReportTimeHandle reported = context->FindComputerReportTime(1, 1001);
    ASSERT_FALSE(reported.AtEnd());
    EXPECT_EQ(reported->first, 1001U);
    EXPECT_EQ(reported->second, state_->FindSession(1)->GetComputerStore().GetLastReportTime(1001));

    // The report filter excludes the second database; the restriction
    // filter lets one computer through.
    std::unique_ptr<WebReportsDataContext> filtered = MakeContext("key-2");
    filtered->GetReportFilter().GetDatabases().Exclude(1);
    // The condition must be added before PrepareVisibleSets below. It matches by name, and the
    // walk that follows shows that only computer 1000 carries that name.
    filtered->GetRestrictionFilter().GetComputers().properties.AddCondition(
        PropertyCondition("Computer Name", name1000_), true);
    filtered->PrepareVisibleSets();
    const auto one = Walk<WebReportsDataContext::ComputerHandle, ComputerID>(
        filtered->BeginComputers(), [](const WebReportsDataContext::ComputerHandle& h) { return *h; });
    EXPECT_EQ(one, (std::vector<std::pair<std::int32_t, ComputerID>>{{0, 1000}}));
    EXPECT_TRUE(filtered->FindComputerInDatabase(1000, 1).AtEnd()) << "an excluded database is at the end";
    EXPECT_TRUE(filtered->FindComputerInDatabase(1001, 0).AtEnd()) << "a computer the user may not see";
    EXPECT_TRUE(filtered->FindComputerReportTime(0, 1001).AtEnd()) << "nor its report time";
    EXPECT_FALSE(filtered->FindComputerReportTime(0, 1000).AtEnd());

    // The computer-name property's results, loaded at once, walked in
    // computer order for the computers the user may see.
    const RetrievedPropertyID nameProperty = state_->FindSession(0)->FindRetrievedPropertyID("Computer Name");
    ASSERT_NE(nameProperty, RetrievedPropertyID{});
    // The last argument holds the fetch flags; 3 loads the property's results at once, so the
    // value can be compared on the next lines without waiting for a background load.
    WebReportsDataContext::PropertyComputerResultHandle one1000 =
        filtered->FindPropertyComputerResult(nameProperty, 0, 1000, 3);
    ASSERT_FALSE(one1000.AtEnd());
    EXPECT_EQ(one1000->second->GetValue(0), name1000_);
    EXPECT_TRUE(filtered->FindPropertyComputerResult(nameProperty, 0, 1001, 3).AtEnd());
    std::vector<ComputerID> named;
    for (auto handle = context->BeginPropertyComputerResults(nameProperty, 1);
         !(handle == WebReportsDataContext::EndByPropertyComputerKey()); ++handle)
        named.push_back(handle->first);
    // Eight and not 16, because the walk begins in database 1, the last one. Begun in database 0
    // it would go on into database 1, as SteppingBetweenDatabases shows.
    EXPECT_EQ(named.size(), 8U);
    EXPECT_TRUE(std::is_sorted(named.begin(), named.end()));
    // A look-up of one computer's result goes on from it in computer order.
    WebReportsDataContext::PropertyComputerResultHandle from1003 =
        context->FindPropertyComputerResult(nameProperty, 1, 1003, 3);
    ASSERT_FALSE(from1003.AtEnd());
    // The seek put only computer 1003 into the cursor. This first step makes the cursor take its
    // snapshot of the computers with a result and stand on the next ID after 1003.
    ++from1003;
    ASSERT_FALSE(from1003.AtEnd());
    EXPECT_EQ(from1003->first, 1004U);

    // The look-ups by ID.
    EXPECT_EQ(context->GetComputerName(0, 1000), name1000_);
    EXPECT_EQ(context->GetComputerName(1, 1000), name1000_);
    // An unknown computer, and on the next line an unknown database, give an empty name, so
    // callers need no check of their own before they ask.
    EXPECT_EQ(context->GetComputerName(0, 424242), "");
    EXPECT_EQ(context->GetComputerName(9, 1000), "");
}

// The shared look-ups of a table's rows answer as the single look-ups do,
// whichever database each row is of, under both filters, and hold the
// sessions for their life.
TEST_F(StoreWalksTest, ComputerLookupsAnswerAsTheSingleLookUps) {
    std::unique_ptr<WebReportsDataContext> all = MakeContext();
    all->PrepareVisibleSets();
    std::unique_ptr<WebReportsDataContext> filtered = MakeContext("key-3");
    // The same pair of filters as in the first test, under a login of its own because the
    // unfiltered context in this test lives beside it.
    filtered->GetReportFilter().GetDatabases().Exclude(1);
    filtered->GetRestrictionFilter().GetComputers().properties.AddCondition(
        PropertyCondition("Computer Name", name1000_), true);
    filtered->PrepareVisibleSets();
    // Rows alternate between the databases (and one with no session), and
    // name computers that are not there.
    std::vector<std::pair<std::int32_t, ComputerID>> rows;
    // For each computer the rows visit databases 0, 1, 9, 1, 0. Each real database thus comes up
    // twice, with a change of database between the two visits, so an answer kept from the row
    // before would show up as a wrong one.
    for (ComputerID computer : {1000U, 1001U, 1007U, 424242U})
        for (std::int32_t database : {0, 1, 9, 1, 0}) rows.emplace_back(database, computer);
    for (WebReportsDataContext* context : {all.get(), filtered.get()}) {
        // Counts the rows that had a time. Without it the comparisons would also pass if both ways
        // of looking up found nothing at all.
        std::size_t withTime = 0;
        {
            // The shared look-ups live in an inner block so that the check after it sees the
            // sessions released. Inside, each single look-up takes and drops its own handle while
            // the shared hold goes on.
            ComputerLookups lookups(*context);
            EXPECT_TRUE(state_->GetSessionsLock().IsHeldByThisThread());
            for (const auto& [database, computer] : rows) {
                SCOPED_TRACE(std::to_string(database) + "/" + std::to_string(computer));
                EXPECT_EQ(lookups.GetName(database, computer), context->GetComputerName(database, computer));
                const WebReportsDataContext::ComputerReportTimeHandle single =
                    context->FindComputerReportTime(database, computer);
                const std::optional<Instant> shared = lookups.FindReportTime(database, computer);
                // Both ways must agree on whether there is a time before either is read: the
                // optional and the handle may be dereferenced only when they hold something.
                ASSERT_EQ(shared.has_value(), !single.AtEnd());
                if (shared) {
                    EXPECT_EQ(*shared, single->second);
                    ++withTime;
                }
            }
        }
        EXPECT_FALSE(state_->GetSessionsLock().IsHeldByThisThread());
        // Computers 1000 and 1001 in both databases, twice each; or only
        // computer 1000 of the first.
        if (context == all.get())
            EXPECT_GE(withTime, 8U);
        else
            EXPECT_EQ(withTime, 2U);
    }
}

// How a handle steps between the databases: a walk begun in one database
// goes on into the later ones, a find in one database stays there, giving
// up the rest of a database moves to the next one (or ends the walk on the
// last), a handle at the end stays there, and two walks over the same item
// are never equal.
TEST_F(StoreWalksTest, SteppingBetweenDatabases) {
    std::unique_ptr<WebReportsDataContext> context = MakeContext();
    context->PrepareVisibleSets();
    const RetrievedPropertyID nameProperty = state_->FindSession(0)->FindRetrievedPropertyID("Computer Name");
    for (std::int32_t database : {0, 1})  // the results read at once in both sessions
        ASSERT_FALSE(context->FindPropertyComputerResult(nameProperty, database, 1000, 3).AtEnd());
    std::vector<std::int32_t> databases;
    for (auto handle = context->BeginPropertyComputerResults(nameProperty, 0); !handle.AtEnd(); ++handle)
        databases.push_back(handle.GetDatabaseID());
    // Eight results from each database. The database given to the begin call is where the walk
    // starts, not a limit on it.
    EXPECT_EQ(databases.size(), 16U) << "begun in the first database, walked through the second";

    // Skipping: the first database after its first computer, then the last.
    WebReportsDataContext::ComputerHandle computers = context->BeginComputers();
    ASSERT_EQ(computers.GetDatabaseID(), 0);
    // SkipDatabase does not move the handle by itself; the next increment does. That increment
    // then lands on the first item of the next database, not on the second.
    computers.SkipDatabase();
    ++computers;
    EXPECT_EQ(computers.GetDatabaseID(), 1);
    EXPECT_EQ(*computers, 1000U) << "the first computer of the next database";
    computers.SkipDatabase();
    ++computers;
    EXPECT_TRUE(computers.AtEnd());
    // At the end there is no current database, and -1 stands for none. Code that uses the ID as an
    // index must test for the end first.
    EXPECT_EQ(computers.GetDatabaseID(), -1);
    ++computers;
    EXPECT_TRUE(computers == WebReportsDataContext::EndByNumericID()) << "advancing at the end stays there";

    // A find in one database that misses does not move on to another.
    EXPECT_TRUE(context->FindComputerInDatabase(424242, 0).AtEnd());
    // Two walks standing on the same item are not equal; a copy is, and
    // stepping the copy moves the cursor under both.
    const WebReportsDataContext::ComputerHandle first = context->BeginComputers();
    // A second begin makes a cursor of its own, on the same first computer as the other walk.
    WebReportsDataContext::ComputerHandle second = context->BeginComputers();
    EXPECT_EQ(*first, *second);
    // Handles compare by the walk they belong to, not by the item they stand on. Compare the
    // dereferenced items to learn whether two walks have met.
    EXPECT_FALSE(first == second);
    WebReportsDataContext::ComputerHandle copy = second;
    EXPECT_TRUE(copy == second);
    // The returned handle shares the cursor that the increment moves, so it shows the new item and
    // not the old one. Whoever needs the old item must copy the value before stepping.
    const WebReportsDataContext::ComputerHandle before = copy.PostIncrement();
    EXPECT_EQ(*second, *copy) << "the copies share one cursor";
    EXPECT_EQ(*before, *copy) << "and so does the copy a post-increment returns";
    // The handle "first" has a cursor of its own and still stands on the first computer, while the
    // shared cursor has gone on to the second.
    EXPECT_NE(*copy, *first);

    // A restriction that lets no database through: every walk is at its end.
    std::unique_ptr<WebReportsDataContext> none = MakeContext("key-3");
    // MakeContext included every database; each one is now excluded by its ID. The walks must then
    // begin at their end, also for users, which have no visibility test of their own.
    none->GetRestrictionFilter().GetDatabases().Exclude(0);
    none->GetRestrictionFilter().GetDatabases().Exclude(1);
    none->PrepareVisibleSets();
    EXPECT_TRUE(none->BeginComputers().AtEnd());
    EXPECT_TRUE(none->BeginUsers().AtEnd());
    EXPECT_TRUE(none->FindComputerInDatabase(1000, 0).AtEnd());
}

TEST_F(StoreWalksTest, PatchelsUsersAndLookUps) {
    std::unique_ptr<WebReportsDataContext> context = MakeContext();
    // Patchel 50 has the category "Security" and Patchel 51 "Other", so this report filter hides
    // 51 in both databases.
    context->GetReportFilter().GetPatchels().AddCategory("Security", true);
    context->PrepareVisibleSets();
    std::vector<std::pair<std::int32_t, std::string>> patchels;
    for (auto handle = context->BeginPatchels(); !(handle == WebReportsDataContext::EndByPatchelID()); ++handle)
        if (handle->GetID() >= 50) patchels.emplace_back(handle.GetDatabaseID(), handle->GetName());
    // Patchel 50 comes up once per database: a walk does not merge equal Patchel IDs from
    // different databases.
    EXPECT_EQ(patchels, (std::vector<std::pair<std::int32_t, std::string>>{{0, "Patchel 50"}, {1, "Patchel 50"}}));
    // The visibility question names no database, while the find further down is tied to one. Only
    // the visibility question, not the name look-up, respects the report filter.
    EXPECT_TRUE(context->IsPatchelVisible(VNTPatchelID{1, 50}));
    EXPECT_FALSE(context->IsPatchelVisible(VNTPatchelID{1, 51})) << "the filter hides it";
    EXPECT_EQ(context->GetPatchelName(VNTPatchelID{1, 51}), "Patchel 51") << "names ignore the user's visibility";
    EXPECT_EQ(context->GetPatchelName(VNTPatchelID{1, 999}), "");
    const WebReportsDataContext::PatchelHandle found = context->FindPatchelInDatabase(VNTPatchelID{1, 50}, 1);
    ASSERT_FALSE(found.AtEnd());
    EXPECT_EQ(found.GetDatabaseID(), 1);

    std::size_t users = 0;
    for (auto handle = context->BeginUsers(); !(handle == WebReportsDataContext::EndByStringKey()); ++handle) ++users;
    // Nothing merges operators of the same name, so the one operator is counted in database 0 and
    // again in database 1.
    EXPECT_EQ(users, 2U) << "the one operator in each database";
    EXPECT_EQ(context->GetActionName(0, 424242), "");
    std::size_t wizards = 0;
    for (auto handle = context->BeginWizards(); !(handle == WebReportsDataContext::EndByWizardID()); ++handle)
        ++wizards;
    EXPECT_EQ(wizards, 0U) << "no site of the deployment carries wizards";
    std::vector<std::int32_t> codes;
    // A static function: the list does not depend on a user, a filter or a session. The order of
    // the codes is checked as well as their values.
    WebReportsDataContext::GetDefaultPatchelFieldCodes(codes);
    EXPECT_EQ(codes, (std::vector<std::int32_t>{3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(StoreWalksTest, CommentsAndVisibilityPerDatabase) {
    std::unique_ptr<WebReportsDataContext> context = MakeContext("key-3");
    context->PrepareVisibleSets();
    std::map<std::int32_t, std::vector<Comment>> comments;
    // The return value is the number of comments over all databases, not the number of databases.
    // Here both are 2, as each database has one comment on Patchel 50 that is not deleted.
    EXPECT_EQ(context->GetPatchelComments(VNTPatchelID{1, 50}, comments), 2);
    ASSERT_EQ(comments.size(), 2U);
    for (const auto& [database, list] : comments) {
        ASSERT_EQ(list.size(), 1U) << "the deleted comment is left out";
        EXPECT_EQ(list[0].Text, "first look");
    }
    // Cleared so that the check for an empty map speaks of the next call alone and not of entries
    // left from the one before.
    comments.clear();
    EXPECT_EQ(context->GetPatchelComments(VNTPatchelID{1, 51}, comments), 0);
    // A database whose comments are all deleted gets no entry, not an entry with an empty list.
    EXPECT_TRUE(comments.empty()) << "every comment deleted";

    std::vector<std::pair<std::int32_t, VNTPatchelID>> walked;
    for (auto handle = context->BeginPatchelComments(); !(handle == WebReportsDataContext::EndByPatchelID()); ++handle)
        walked.emplace_back(handle.GetDatabaseID(), handle->first);
    // Patchel 51 is walked although its only comment is deleted. The cursor goes over the Patchels
    // that have comment rows; leaving out deleted comments is the work of GetPatchelComments. Code
    // that uses the walk has to look at the deletion itself.
    EXPECT_EQ(walked, (std::vector<std::pair<std::int32_t, VNTPatchelID>>{
                          {0, {1, 50}}, {0, {1, 51}}, {1, {1, 50}}, {1, {1, 51}}}));
    // The find follows the same rule: 51 is found through its deleted comment, 52 has no row at
    // all and is not.
    EXPECT_FALSE(context->FindPatchelComments(VNTPatchelID{1, 51}, 1).AtEnd());
    EXPECT_TRUE(context->FindPatchelComments(VNTPatchelID{1, 52}, 1).AtEnd());

    std::map<std::int32_t, bool> flags;
    context->GetPatchelVisibilityFlags(VNTPatchelID{1, 50}, flags);
    EXPECT_EQ(flags, (std::map<std::int32_t, bool>{{0, true}, {1, true}}));

    // The report filter leaves out the second database.
    std::unique_ptr<WebReportsDataContext> one = MakeContext("key-4");
    one->GetReportFilter().GetDatabases().Exclude(1);
    one->PrepareVisibleSets();
    comments.clear();
    EXPECT_EQ(one->GetPatchelComments(VNTPatchelID{1, 50}, comments), 1);
    flags.clear();
    one->GetPatchelVisibilityFlags(VNTPatchelID{1, 50}, flags);
    // An excluded database is missing from the map and not listed as false, so a reader must tell
    // "no entry" from "not visible".
    EXPECT_EQ(flags, (std::map<std::int32_t, bool>{{0, true}}));
}

TEST_F(StoreWalksTest, ResultTimesCountedSplitAndPaired) {
    std::unique_ptr<WebReportsDataContext> context = MakeContext("key-5");
    context->PrepareVisibleSets();
    const VNTPatchelID first{1, 50};
    const VNTPatchelID second{1, 51};

    std::unordered_map<VNTPatchelID, std::int32_t> relevant;
    std::unordered_map<VNTPatchelID, std::int32_t> other;
    ReportProgress progress;
    // An empty set asks about no Patchel; it does not mean all of them.
    context->GetPatchelComputerCounts(VNTPatchelIDSet{}, relevant, other, progress);
    EXPECT_TRUE(relevant.empty() && other.empty());
    context->GetPatchelComputerCounts(VNTPatchelIDSet{first, second}, relevant, other, progress);
    // Each Patchel is relevant on computer 1000 only, but that computer is counted in both
    // databases: 1 + 1 = 2.
    EXPECT_EQ(relevant, (std::unordered_map<VNTPatchelID, std::int32_t>{{first, 2}, {second, 2}}))
        << "a computer once per database";
    // Patchel 51 has no result that is not relevant, and it is absent here instead of standing
    // with a count of 0. Look it up with find, not at.
    EXPECT_EQ(other, (std::unordered_map<VNTPatchelID, std::int32_t>{{first, 2}}));

    std::vector<WebReportsComputerWithTime> relevantRows;
    std::vector<WebReportsComputerWithTime> otherRows;
    // Each row goes to one of two callbacks: the first receives the computers where the Patchel is
    // relevant, the second the others.
    context->SplitPatchelComputers(
        first, [&](const WebReportsComputerWithTime& row) { relevantRows.push_back(row); },
        [&](const WebReportsComputerWithTime& row) { otherRows.push_back(row); });
    ASSERT_EQ(relevantRows.size(), 2U);
    ASSERT_EQ(otherRows.size(), 2U);
    for (const WebReportsComputerWithTime& row : relevantRows) {
        EXPECT_EQ(row.computer, 1000U);
        EXPECT_EQ(row.name, name1000_);
        // The report time has to come from the session of the row's own database, so the
        // expectation is looked up by the row's database ID.
        EXPECT_EQ(row.lastReportTime, state_->FindSession(row.databaseID)->GetComputerStore().GetLastReportTime(1000));
        EXPECT_EQ(row.extraTime, ZonedTimeFromSeconds(1704153600)) << "2024-01-02, when it last became relevant";
        // ConvertToOffset changes the time in place, so the expected text is made from a separate
        // value. extraTime stays in UTC; only extraText is shifted to the server's offset.
        ZonedTime local = ZonedTimeFromSeconds(1704153600);
        local.ConvertToOffset(GetLocalUTCOffset());
        EXPECT_EQ(row.extraText, FormatDateTimeSeconds(local)) << "in the server's local time";
    }
    for (const WebReportsComputerWithTime& row : otherRows) {
        EXPECT_EQ(row.computer, 1001U);
        EXPECT_EQ(row.extraTime, ZonedTimeFromSeconds(1704240000)) << "2024-01-03, when it last stopped being relevant";
    }

    PatchelComputerPairs pairs;
    std::int32_t count = 0;
    // The unknown Patchel stands in the middle of the list, to show that the ones after it are
    // still handled.
    context->ListPatchelComputerPairs({second, VNTPatchelID{1, 999}, first}, pairs, count);
    // Patchel 50 gives two computers in each of two databases, which is 4, and Patchel 51 one in
    // each, which is 2: 6 in all.
    EXPECT_EQ(count, 6);
    // The size is checked before the entries are read with [], which would add a missing key and
    // so change the size.
    ASSERT_EQ(pairs.size(), 2U) << "an unknown Patchel is passed over";
    EXPECT_EQ(pairs[first].size(), 4U);
    ASSERT_EQ(pairs[second].size(), 2U);
    EXPECT_TRUE(pairs[second][0].relevant);
    // A NULL time in the table arrives as 0 seconds. Callers must take 0 as "none" and not format
    // it as a date.
    EXPECT_EQ(pairs[second][0].firstBecameRelevant, 0) << "never";
    // 2024-01-04 00:00:00 UTC in seconds, the time written for Patchel 51 in SetUp.
    EXPECT_EQ(pairs[second][0].lastBecameRelevant, 1704326400);

    // The walk over every Patchel's results: the hidden Patchel is passed
    // over, and a computer the user may not see.
    std::unique_ptr<WebReportsDataContext> filtered = MakeContext("key-6");
    filtered->GetReportFilter().GetPatchels().AddCategory("Security", true);
    filtered->GetRestrictionFilter().GetComputers().properties.AddCondition(
        PropertyCondition("Computer Name", name1000_), true);
    filtered->PrepareVisibleSets();
    // A multiset leaves the order of the results open but would still show a result that came up
    // twice.
    std::multiset<std::pair<std::int32_t, ComputerID>> results;
    for (auto handle = filtered->BeginAllPatchelResults(); !(handle == WebReportsDataContext::EndByPatchelID());
         ++handle) {
        // The handle's item carries the computer and the times but not the Patchel, which has to
        // be asked of the cursor.
        EXPECT_EQ(handle.GetCursor().CurrentPatchel(), first);
        results.emplace(handle.GetDatabaseID(), handle->first);
    }
    // Of the three results in each database, the one on 1001 falls to the restriction filter and
    // the one of Patchel 51 to the category, which leaves (50, 1000) in each.
    EXPECT_EQ(results, (std::multiset<std::pair<std::int32_t, ComputerID>>{{0, 1000}, {1, 1000}}));
    std::size_t all = 0;
    for (auto handle = context->BeginAllPatchelResults(); !handle.AtEnd(); ++handle)
        if (handle.GetCursor().CurrentPatchel().ID >= 50) ++all;
    // Three results in each of two databases. Results of the deployment's own Patchels, with IDs
    // below 50, are not counted.
    EXPECT_EQ(all, 6U);
}

TEST_F(StoreWalksTest, VisiblePatchelsByKindAndPrefix) {
    std::unique_ptr<WebReportsDataContext> context = MakeContext("key-7");
    context->PrepareVisibleSets();
    // Returns how many of the two Patchels were listed, 0 to 2, whatever else the deployment
    // holds. The output set is new for each call, so nothing carries over from one prefix to the
    // next.
    const auto list = [&](const std::string& prefix) {
        VNTPatchelIDSet out;
        ReportProgress progress;
        context->ListVisiblePatchels(out, PatchelKind::Patchel, prefix, progress);
        return out.count(VNTPatchelID{1, 50}) + out.count(VNTPatchelID{1, 51});
    };
    EXPECT_EQ(list(""), 2U) << "each Patchel once, though two databases show it";
    // The prefix is compared without regard to letter case: "patchel 5" finds "Patchel 50" and
    // "Patchel 51".
    EXPECT_EQ(list("patchel 5"), 2U);
    EXPECT_EQ(list("patchel 50"), 1U);
    EXPECT_EQ(list("atchel"), 0U) << "only the start of the name counts";
    VNTPatchelIDSet tasks;
    ReportProgress progress;
    context->ListVisiblePatchels(tasks, PatchelKind::Task, "", progress);
    // Patchel 50 is of the kind Patchel, so a list of tasks must leave it out even with an empty
    // prefix.
    EXPECT_EQ(tasks.count(VNTPatchelID{1, 50}), 0U);
}

TEST_F(StoreWalksTest, PropertiesAndEndHandles) {
    std::unique_ptr<WebReportsDataContext> context = MakeContext("key-8");
    context->PrepareVisibleSets();
    const RetrievedPropertyStore& properties = state_->FindSession(0)->GetRetrievedPropertyStore();
    std::map<std::int32_t, std::size_t> listed;
    for (auto handle = context->BeginProperties(); !(handle == WebReportsDataContext::EndByPropertyKey()); ++handle) {
        // The store of session 0 can answer for database 1 too, because both sessions hold the
        // same properties.
        EXPECT_TRUE(properties.IsListed(handle->first));
        ++listed[handle.GetDatabaseID()];
    }
    EXPECT_EQ(listed, (std::map<std::int32_t, std::size_t>{{0, properties.GetListedProperties().size()},
                                                           {1, properties.GetListedProperties().size()}}));
    std::size_t plain = 0;
    // Counts over every property of the store, not only the listed ones, since the analysis walk
    // below is not limited to listed properties.
    for (const auto& [id, property] : properties.GetProperties()) plain += property.IsAnalysis() ? 0 : 1;
    std::size_t shown = 0;
    for (auto handle = context->BeginAnalysisProperties(); !handle.AtEnd(); ++handle)
        if (handle.GetDatabaseID() == 0 && !handle->second.IsAnalysis()) ++shown;
    EXPECT_EQ(shown, plain) << "a property that no analysis gives is always shown";
    const RetrievedPropertyID name = state_->FindSession(0)->FindRetrievedPropertyID("Computer Name");
    EXPECT_FALSE(context->FindProperty(name, 1).AtEnd());
    EXPECT_FALSE(context->FindAnalysisProperty(name, 0).AtEnd());

    // Any end handle ends any walk; a walk that stands somewhere equals none.
    EXPECT_TRUE(WebReportsDataContext::ComputerCommentHandle() == WebReportsDataContext::EndByHistoryKey());
    EXPECT_FALSE(context->BeginComputers() == WebReportsDataContext::EndByCustomSiteKey());
}

TEST_F(StoreWalksTest, PropertyResultsBySelectorInEveryDatabase) {
    std::unique_ptr<WebReportsDataContext> context = MakeContext("key-9");
    context->PrepareVisibleSets();
    WebReportsSession& session = *state_->FindSession(0);
    const RetrievedPropertyID nameProperty = session.FindRetrievedPropertyID("Computer Name");
    const RetrievedProperty& nameRecord = session.GetRetrievedPropertyStore().GetProperty(nameProperty);
    // The key is made from the record in session 0 but describes the property by kind, name and
    // digest instead of by ID, so each session of the walk can resolve it to an ID of its own.
    const property_result_lookup_key key = RetrievedPropertySelection(*context, nameRecord, 0);
    EXPECT_TRUE(key.selector.hasKind);
    EXPECT_EQ(key.selector.name, "Computer Name");

    // Read at once in each database, then walked: both databases in order,
    // each in computer order.
    for (std::int32_t database : {0, 1}) {
        const WebReportsDataContext::PropertyResultHandle found = context->FindPropertyResult(key, database, 1000, 3);
        ASSERT_FALSE(found.AtEnd());
        EXPECT_EQ(found->second->GetValue(0), name1000_);
    }
    std::vector<std::pair<std::int32_t, ComputerID>> walked;
    for (auto handle = context->BeginPropertyResults(key); !(handle == WebReportsDataContext::EndByPropertyResultKey());
         ++handle) {
        walked.emplace_back(handle.GetDatabaseID(), handle->first);
        EXPECT_TRUE(handle->second) << "each computer with its result";
    }
    ASSERT_EQ(walked.size(), 16U);
    // Pairs sort by database first and computer second, so this one check covers both the order of
    // the databases and the order inside each.
    EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
    EXPECT_EQ(walked.front(), (std::pair<std::int32_t, ComputerID>{0, 1000}));

    // The filters: the report filter drops the second database, the
    // restriction filter every computer but 1000.
    std::unique_ptr<WebReportsDataContext> filtered = MakeContext("key-10");
    filtered->GetReportFilter().GetDatabases().Exclude(1);
    filtered->GetRestrictionFilter().GetComputers().properties.AddCondition(
        PropertyCondition("Computer Name", name1000_), true);
    filtered->PrepareVisibleSets();
    std::vector<std::pair<std::int32_t, ComputerID>> seen;
    for (auto handle = filtered->BeginPropertyResults(key); !handle.AtEnd(); ++handle)
        seen.emplace_back(handle.GetDatabaseID(), handle->first);
    // One item is left: database 1 falls to the report filter, and the other seven computers of
    // database 0 to the restriction.
    EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, ComputerID>>{{0, 1000}}));
    EXPECT_TRUE(filtered->FindPropertyResult(key, 0, 1001, 3).AtEnd()) << "a computer the user may not see";
    EXPECT_TRUE(filtered->FindPropertyResult(key, 1, 1000, 3).AtEnd()) << "an excluded database";

    // How a selector names a property in a session: the digest picks one of
    // two custom properties of a name, a name alone the default one, a name
    // in other letter case the session's look-up ignoring case.
    const auto owner = [&](const RetrievedPropertySelector& selector) {
        // No fetch is given in the key; the 3 passed here is what makes the results load at once.
        // Computer 1000 answered all three "Owner" properties, so its value identifies the one
        // that was chosen.
        const WebReportsDataContext::PropertyResultHandle found =
            context->FindPropertyResult(property_result_lookup_key{selector}, 0, 1000, 3);
        return found.AtEnd() ? std::string("(none)") : found->second->GetValue(0);
    };
    struct SelectorCase {
        const char* what;
        RetrievedPropertySelector selector;
        std::string value;
    };
    // Traced for the second case: the kind Custom leaves properties 60 and 61, the digest of
    // "owner of client" matches the question of 61, and 61 was answered "bob". In the last case no
    // analysis 4242 exists, so the look-up falls back to the name, which gives the default
    // property 62 and "carol".
    const std::vector<SelectorCase> cases = {
        {"custom, first digest", {PropertyKind::Custom, "Owner", TextDigest("names of current users")}, "alice"},
        {"custom, second digest", {PropertyKind::Custom, "Owner", TextDigest("owner of client")}, "bob"},
        {"default by digest",
         {PropertyKind::Default, "Owner", TextDigest("value of setting \"owner\" of client")},
         "carol"},
        {"no kind: the default one", RetrievedPropertySelector("Owner"), "carol"},
        {"reserved name", {PropertyKind::Reserved, "Computer Name", ""}, name1000_},
        {"other letter case", RetrievedPropertySelector("computer NAME"), name1000_},
        {"no such name", RetrievedPropertySelector("Nobody's property"), "(none)"},
        {"no such analysis", {VNTPatchelID{1, 4242}, 1, "Owner"}, "carol"},
    };
    for (const SelectorCase& test : cases) EXPECT_EQ(owner(test.selector), test.value) << test.what;
    const RetrievedPropertySelector unmatched(PropertyKind::Custom, "Owner", "no such digest");
    // Which custom property is taken is left open here; the test asks only that a stale digest
    // still finds one.
    EXPECT_NE(owner(unmatched), "(none)") << "a digest that matches none takes the first of the name";
    // A selector made from a name alone has no kind, and asking for it throws. Test hasKind before
    // calling GetKind.
    EXPECT_THROW(RetrievedPropertySelector("Owner").GetKind(), ExceptionPL);
    EXPECT_TRUE(WebReportsDataContext::EndByPropertyResultKey() == WebReportsDataContext::EndByPropertyKey());
}

// The key texts that name properties in parameters, read back by the
// rules for each kind word, the order of selectors, and the site look-ups
// across the two sessions that the keys use.
TEST_F(StoreWalksTest, SelectorKeyTextsOrderAndSiteLookUps) {
    // The set-up of MakeContext is repeated by hand because this test needs the derived
    // SessionDataContext, while MakeContext returns a WebReportsDataContext.
    SessionDataContext context(*state_, nullptr);
    context.SetUser("admin", "key-11");
    context.GetRestrictionFilter().GetDatabases().IncludeAll();
    context.GetReportFilter().GetDatabases().IncludeAll();
    context.PrepareVisibleSets();
    // Every universal property's selector survives its key text.
    std::size_t checked = 0;
    for (auto property = context.BeginUniversalProperties(); !property.AtEnd(); ++property) {
        const RetrievedPropertySelector selector = MakePropertySelector(context, property->second);
        const std::string key = GetPropertySelectorKey(context, selector);
        const RetrievedPropertySelector parsed = ParsePropertySelectorKey(context, key);
        // Equality alone would prove too little, since a selector that lost its kind still equals
        // every selector of its name. The kind is therefore checked separately.
        EXPECT_TRUE(parsed == selector && parsed.hasKind && parsed.kind == selector.kind) << key;
        EXPECT_EQ(parsed.name, selector.name) << key;
        ++checked;
    }
    // Makes sure the loop really ran; with no properties every check in it would pass unseen.
    EXPECT_GT(checked, 3U);

    const std::string actionSite = "ActionSite (Main)";
    struct Case {
        std::string text;
        bool hasKind;
        PropertyKind kind;
        std::string name;
    };
    // The text is split at slashes before it is decoded, so "Custom/O%2Fwner/z" gives the name
    // "O/wner" and the digest "z". After "Reserved" the whole rest is the name, slashes included,
    // while after "Default" and "Custom" the name ends at the next slash. A text that does not fit
    // its kind's form is taken whole as a plain name.
    const Case cases[] = {
        {"Computer Name", true, PropertyKind::Reserved, "Computer Name"},
        {"computer name", false, PropertyKind::Reserved, "computer name"},  // reserved names are exact
        {"Reserved/a/b/c", true, PropertyKind::Reserved, "a/b/c"},
        {"Default//x", false, PropertyKind::Reserved, "Default//x"},  // an empty name part: the whole text
        {"Default/%20/abc/d", true, PropertyKind::Default, " "},
        {"Custom/O%2Fwner/z", true, PropertyKind::Custom, "O/wner"},
        {"Override/" + actionSite + "/999/2", true, PropertyKind::Analysis, ""},  // no such analysis: no name
        {"Override/" + actionSite, false, PropertyKind::Reserved, "Override/" + actionSite},
        {"no/such", false, PropertyKind::Reserved, "no/such"},
        {"/lead", false, PropertyKind::Reserved, "/lead"},
    };
    for (const Case& c : cases) {
        const RetrievedPropertySelector selector = ParsePropertySelectorKey(context, c.text);
        EXPECT_EQ(selector.hasKind, c.hasKind) << c.text;
        // Without a kind the kind field means nothing, so the value in the table's column is only
        // a filler and is not compared.
        if (c.hasKind) {
            EXPECT_EQ(selector.kind, c.kind) << c.text;
        }
        EXPECT_EQ(selector.name, c.name) << c.text;
    }
    EXPECT_EQ(ParsePropertySelectorKey(context, "Default/%20/abc/d").relevanceDigest, "abc/d")
        << "the digest is the rest, slashes and all";
    const RetrievedPropertySelector analysis = ParsePropertySelectorKey(context, "Override/" + actionSite + "/999/2");
    // The site's display name in the key has been resolved to the site's ID; the 999 and the 2
    // become the Patchel ID and the property index.
    EXPECT_EQ(analysis.analysisID, (VNTPatchelID{static_cast<SiteID>(kActionSiteID), 999}));
    EXPECT_EQ(analysis.propertyIndex, 2U);
    // The key can be written back although no such analysis exists, as it needs only the site, the
    // ID and the index, not the property's name.
    EXPECT_EQ(GetPropertySelectorKey(context, analysis), "Override/" + actionSite + "/999/2");
    // Once an "Override" text has all its parts, a bad part throws and does not fall back to a
    // plain name: "x" is no number, 99999999999 is beyond 32 bits, and the site "Nowhere" is
    // unknown. Callers that parse request parameters must expect all three exceptions.
    EXPECT_THROW(ParsePropertySelectorKey(context, "Override/" + actionSite + "/x/2"), NotANumeral);
    EXPECT_THROW(ParsePropertySelectorKey(context, "Override/" + actionSite + "/1/99999999999"), NumeralTooLarge);
    EXPECT_THROW(ParsePropertySelectorKey(context, "Override/ActionSite (Nowhere)/1/2"), NoSuchSiteID);
    // A bare name of default and custom properties gives one of them, with
    // its digest.
    const RetrievedPropertySelector owner = ParsePropertySelectorKey(context, "Owner");
    // Either kind is accepted, since the three properties named "Owner" are equally good matches
    // for a bare name.
    EXPECT_TRUE(owner.hasKind && (owner.kind == PropertyKind::Default || owner.kind == PropertyKind::Custom));
    EXPECT_EQ(owner.relevanceDigest.size(), 27U);
    // The key text begins with the kind word, so a selector without a kind has no key and the call
    // throws.
    EXPECT_THROW(GetPropertySelectorKey(context, RetrievedPropertySelector("Owner")), ExceptionPL);

    // The order: kinds first, an analysis's properties by analysis and
    // index, one name's custom properties by digest; a selector without a
    // kind equals every selector of its name.
    const RetrievedPropertySelector customA(PropertyKind::Custom, "Owner", "a");
    const RetrievedPropertySelector customB(PropertyKind::Custom, "Owner", "b");
    EXPECT_TRUE(customA < customB);
    EXPECT_FALSE(customA == customB);
    // This makes equality non-transitive: the bare "Owner" equals both customA and customB, yet
    // those two differ. Selectors with and without a kind should therefore not be mixed in one
    // ordered set or map.
    EXPECT_TRUE(RetrievedPropertySelector("Owner") == customB);
    // A reserved name is already unique, so the digest plays no part in comparing reserved
    // properties.
    EXPECT_TRUE(RetrievedPropertySelector(PropertyKind::Reserved, "Owner", "x") ==
                RetrievedPropertySelector(PropertyKind::Reserved, "Owner", "y"));
    EXPECT_TRUE(customB < RetrievedPropertySelector(VNTPatchelID{1, 5}, 1, "A"));
    // The Patchel IDs 5 and 6 decide although the sites, 9 and 1, would order the two the other
    // way round.
    EXPECT_TRUE(RetrievedPropertySelector(VNTPatchelID{9, 5}, 1, "Z") <
                RetrievedPropertySelector(VNTPatchelID{1, 6}, 0, "A"))
        << "Patchel ID before site";
    // Within one analysis the index decides, 1 before 2; the names "Z" and "A" would give the
    // opposite order.
    EXPECT_TRUE(RetrievedPropertySelector(VNTPatchelID{1, 5}, 1, "Z") <
                RetrievedPropertySelector(VNTPatchelID{1, 5}, 2, "A"));

    // Only values of the property "Client Settings", its name matched without regard to case, are
    // percent-decoded: %3D becomes "=", %20 a space. Values of other properties come back
    // unchanged, as the "Owner" line shows.
    EXPECT_EQ(FormatPropertyValueText("Client Settings", "a%3Db%20c"), "a=b c");
    EXPECT_EQ(FormatPropertyValueText("client SETTINGS", "%41"), "A");
    EXPECT_EQ(FormatPropertyValueText("Owner", "a%3Db"), "a%3Db");
    // Sites across the sessions: an action site by its database, a plain
    // name (also "ActionSite" alone) in the first session that has it.
    const SiteID actionSiteID = static_cast<SiteID>(kActionSiteID);
    // The action site has a display name for each database, "ActionSite (Main)" and "ActionSite
    // (Copy)". Asked by ID alone, the call answers with that of database 0.
    EXPECT_EQ(context.GetSiteDisplayName(actionSiteID), "ActionSite (Main)") << "the lowest database";
    EXPECT_EQ(context.GetSiteDisplayName(4242), "");
    EXPECT_EQ(context.FindSiteByDisplayName("ActionSite (Copy)"), std::optional<std::int32_t>(actionSiteID));
    EXPECT_EQ(context.FindSiteByDisplayName("ActionSite"), std::optional<std::int32_t>(actionSiteID));
    EXPECT_FALSE(context.FindSiteByDisplayName("ActionSite (Nope)").has_value());
    EXPECT_FALSE(context.FindSiteByDisplayName("Nothing").has_value());
    EXPECT_EQ(context.GetActionSiteIDOfDatabase("Copy"), actionSiteID);
    // Unlike FindSiteByDisplayName, which returns an empty optional, this look-up throws for an
    // unknown name. In the same way GetSiteAcrossSessions below throws where GetSiteDisplayName
    // gives an empty text.
    EXPECT_THROW(context.GetActionSiteIDOfDatabase("Nope"), NoSuchSiteID);
    EXPECT_THROW(context.GetSiteAcrossSessions(4242), NoSuchSite);
    EXPECT_TRUE(context.IsActionSiteDisplayName(1, "ActionSite (Copy)"));
    // The comparison is exact: another letter case, or a space at the end as on the next line,
    // makes it a different name.
    EXPECT_FALSE(context.IsActionSiteDisplayName(1, "ActionSite (copy)"));
    EXPECT_FALSE(context.IsActionSiteDisplayName(1, "ActionSite (Copy) "));
    // The pair {-1, -1} says that there is no translation. It is returned for an unknown database
    // and also for an action without a source Patchel, so a caller cannot tell the two apart by
    // the value.
    EXPECT_EQ(context.TranslateIDForDatabase(7, Action()), (VNTPatchelID{-1, -1})) << "no such database";
    EXPECT_EQ(context.TranslateReferenceForDatabase(7, AnalysisActivation()), (VNTPatchelID{-1, -1}));
    EXPECT_EQ(context.TranslateIDForDatabase(0, Action()), (VNTPatchelID{-1, -1})) << "an action from no Patchel";

    // Starts at a value that no call below would set, so that an untouched variable can be
    // recognised.
    std::size_t next = 7;
    EXPECT_EQ(NextKeyToken("/lead", 0, next), "");
    EXPECT_EQ(next, 7U) << "unchanged without a token";
    EXPECT_EQ(NextKeyToken("ab/cd", 0, next), "ab");
    // The token "ab" ends at the slash at index 2, and next points just behind that slash, at the
    // "c", ready for the following call.
    EXPECT_EQ(next, 3U);
}

TEST_F(StoreWalksTest, StatisticalBinsReadOncePerSessionFromManyThreads) {
    WebReportsSession& session = *state_->FindSession(0);
    const RetrievedPropertyID nameProperty = session.FindRetrievedPropertyID("Computer Name");
    const RetrievedPropertyID owner{1, 60, 1};
    // The bins are added before the first read, because a session keeps the list it has read and
    // would not see later rows.
    AddStatisticalBin(nameProperty);
    AddStatisticalBin(owner);
    std::unique_ptr<WebReportsDataContext> context = MakeContext("key-11");
    context->PrepareVisibleSets();

    const auto first = context->GetStatisticalBins(0, nameProperty);
    ASSERT_EQ(first->size(), 1U);
    // The pointers are compared and not the contents: a second read from the database would give
    // an equal list at another address.
    EXPECT_EQ(context->GetStatisticalBins(0, nameProperty).get(), first.get()) << "kept by the session";
    EXPECT_NE(context->GetStatisticalBins(1, nameProperty).get(), first.get()) << "each session reads its own";
    EXPECT_FALSE(state_->GetSessionsLock().IsHeldByThisThread()) << "the read hold ends with the call";
    // An unknown database and a property without bins both raise the same exception, so the type
    // alone does not tell which it was.
    EXPECT_THROW(context->GetStatisticalBins(7, nameProperty), NoSuchRetrievedPropertyID) << "no session";
    EXPECT_THROW(context->GetStatisticalBins(0, RetrievedPropertyID{1, 61, 1}), NoSuchRetrievedPropertyID)
        << "an empty list";

    // Page threads read bins and load results at once through the session's
    // one connection at the same time; every answer is whole.
    std::vector<std::thread> pages;
    // The threads only count what went wrong, and the test asserts once after they are joined. The
    // counter is atomic because all of them may raise it at once.
    std::atomic<int> wrong{0};
    for (int page = 0; page < 6; ++page)
        pages.emplace_back([&, page] {
            // Each thread has its own context and login, so it works out its own visible sets;
            // what the threads share is the sessions behind them.
            std::unique_ptr<WebReportsDataContext> mine = MakeContext("key-t" + std::to_string(page));
            mine->PrepareVisibleSets();
            for (int round = 0; round < 20; ++round) {
                try {
                    // Threads with an even number read the bins of "owner", the others those of
                    // the computer name, so both lists are asked for side by side.
                    if (mine->GetStatisticalBins(1, page % 2 == 0 ? owner : nameProperty)->size() != 1) ++wrong;
                    const auto found = mine->FindPropertyResult(
                        property_result_lookup_key{RetrievedPropertySelector("Owner")}, 1, 1000, 3);
                    if (found.AtEnd() || found->second->GetValue(0) != "carol") ++wrong;
                    // round % 8 goes over the computers 1000 to 1007, each of which has a name.
                    if (mine->GetComputerName(1, 1000 + static_cast<ComputerID>(round % 8)).empty()) ++wrong;
                } catch (...) {
                    // An exception that left the thread's function would end the whole program
                    // through std::terminate; here it becomes a counted failure.
                    ++wrong;
                }
            }
        });
    // The threads use the test's local variables by reference, so they must all be finished before
    // the count is read and before those variables go away.
    for (std::thread& page : pages) page.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(StoreWalksTest, WebReportURLsOutsideSites) {
    std::unique_ptr<WebReportsDataContext> context = MakeContext("key-10");
    WebReportsConfiguration::Instance().Reload();
    const WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    // A report without a site, number 7; the number is what appears in the path "/ReportFiles/7/".
    const WebReportID report(std::nullopt, 7, 0, false);
    EXPECT_EQ(context->GetWebReportURL(report, ""), configuration.GetHostURL() + "/ReportFiles/7/");
    // A given host replaces only the host and port: the scheme still comes from the configuration.
    // With an empty host the configured host URL is used whole.
    EXPECT_EQ(context->GetWebReportURL(report, "web.example:8080"),
              configuration.GetHostScheme() + "://web.example:8080/ReportFiles/7/");
}

TEST_F(StoreWalksTest, CustomSitesPassBothFiltersSiteParts) {
    std::unique_ptr<WebReportsDataContext> context = MakeContext("key-9");
    WebReportsSession& session = *state_->FindSession(0);
    // The cursor is asked directly, without Begin or Seek, since its visibility answer here rests
    // on the name in the key and on the two filters.
    custom_site_iterator_interface cursor;
    const auto visible = [&](const std::string& name) {
        // The empty text becomes a default-made key, the one a walk has that looks for no
        // particular site.
        return cursor.IsVisibleToUser(*context, 0, session, name.empty() ? CustomSiteName() : CustomSiteName(name));
    };
    EXPECT_TRUE(visible("") && visible("alpha")) << "both parts off";
    // The filter is changed without another PrepareVisibleSets, and the answers follow at once:
    // the site parts are read at each call and not from prepared sets.
    context->GetReportFilter().GetSites() = ValueSetCondition{kFilterInclude, {"alpha"}};
    EXPECT_TRUE(visible("alpha"));
    EXPECT_FALSE(visible("beta"));
    EXPECT_FALSE(visible("")) << "a plain walk shows none under an include part";
    context->GetRestrictionFilter().GetSites() = ValueSetCondition{kFilterExclude, {"alpha"}};
    // The report filter still includes "alpha", but the restriction filter excludes it, and a site
    // must pass both.
    EXPECT_FALSE(visible("alpha"));
}

// Builds an activation row with just the fields that the keeping rules are tested on.
WebReportsAnalysis Row(const std::string& issuer, std::int64_t seconds, bool global, bool active = true) {
    WebReportsAnalysis row;
    row.issuer = issuer;
    row.issueTime = ZonedTimeFromSeconds(seconds);
    row.global = global;
    // Inactive comes first: a row with active false is NotActivated even when it is global, which
    // is how the last case below gets a global row that does not block local ones.
    row.status = !active  ? ActivationStatus::NotActivated
                 : global ? ActivationStatus::ActivatedGlobally
                          : ActivationStatus::ActivatedLocally;
    return row;
}

// Which activations the analysis pages keep per analysis.
TEST(ActivationRowsTest, GlobalRowsWinAndEachIssuerKeepsItsNewest) {
    struct Case {
        const char* what;
        std::vector<WebReportsAnalysis> added;
        std::vector<std::pair<std::string, std::int64_t>> kept;
    };
    // The kept rows are compared in order. In the second case ann's row of 100 is dropped and her
    // row of 200 goes to the back, so bob comes first: {bob 150, ann 200}. The order of adding
    // matters as well: an active global row that comes first blocks later local ones, and one that
    // comes last clears those already there.
    const std::vector<Case> cases = {
        {"a local row after an active global one is dropped",
         {Row("", 100, true), Row("ann", 200, false)},
         {{"", 100}}},
        {"the newer local row of an issuer replaces the older",
         {Row("ann", 100, false), Row("bob", 150, false), Row("ann", 200, false)},
         {{"bob", 150}, {"ann", 200}}},
        {"an older local row of an issuer is dropped",
         {Row("ann", 200, false), Row("ann", 100, false)},
         {{"ann", 200}}},
        {"a global row replaces every local row",
         {Row("ann", 100, false), Row("bob", 150, false), Row("", 50, true)},
         {{"", 50}}},
        {"an older global row after an active global one is dropped",
         {Row("", 200, true), Row("", 100, true)},
         {{"", 200}}},
        {"an inactive global row does not hold local rows back",
         {Row("", 200, true, false), Row("ann", 100, false)},
         {{"", 200}, {"ann", 100}}},
    };
    const VNTPatchelID analysis{1, 7};
    for (const Case& c : cases) {
        // A new map for each case, because AddActivationRow decides by the rows already kept for
        // the analysis.
        ActivationRows rows;
        for (const WebReportsAnalysis& row : c.added) WebReportsDataContext::AddActivationRow(rows, analysis, row);
        std::vector<std::pair<std::string, std::int64_t>> kept;
        for (const WebReportsAnalysis& row : rows[analysis])
            kept.emplace_back(row.issuer, Instant::FromZonedTime(row.issueTime).GetSeconds());
        EXPECT_EQ(kept, c.kept) << c.what;
    }
}

}  // namespace
