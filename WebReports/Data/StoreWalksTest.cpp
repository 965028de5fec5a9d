// The data context's store walks over two loaded sessions of a generated
// deployment (the same database reached under two names, so every item is
// there twice): walks in database order, finds, the filters' database and
// computer parts, the read hold a handle keeps, and the look-ups by ID.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "WebReports/Data/StoreCursors.h"
#include "WebReports/Sessions/SessionDeploymentTest.h"

namespace {

// Checks the walks, finds and look-ups of a data context against expected items that show up once
// under database 0 and once under database 1. SetUp adds two patchels, connects both entries to
// one global state and loads them; each test then makes its own context, sets that context's
// filters, calls PrepareVisibleSets and only then walks. The filters must be complete before that
// call, because the visible sets are built from them and kept under the login. Expected names are
// read from the database by SQL, so they do not depend on the stores under test.
class StoreWalksTest : public SessionDeploymentTest {
protected:
    void SetUp() override {
        SessionDeploymentTest::SetUp();
        // A fatal assertion only leaves the function it stands in, so a failed base SetUp returns
        // here as usual; without this line the steps below would run on a half-made deployment.
        if (HasFatalFailure()) return;
        // The patchels go in before the sessions are loaded, so both sessions hold them.
        for (std::uint32_t id : {50u, 51u}) {
            DatabaseObject patchel(CPropertiesRow(kActionSiteName, id, true, ManyVersion(), 0, ZonedTime(), "", 0,
                                                  "Patchel " + std::to_string(id)));
            // The two categories differ so that a category filter can tell the patchels apart: 50
            // is "Security", 51 is "Other".
            patchel.SetFieldText("Category", ConstData(std::string(id == 50 ? "Security" : "Other")));
            CreateObject(*connection_, patchel);
        }
        state_ = std::make_unique<SessionGlobalState>(configuration_);
        ASSERT_TRUE(state_->ConnectDatabase(Good("Main"), false));
        // The same database through another server text, so the second
        // session keeps folders of its own.
        RemoteDatabaseEntry copy = Good("Copy");
        // Only the host part changes and what follows the first comma stays: "db1,1500" becomes
        // "localhost,1500".
        copy.server = "localhost," + copy.server.substr(copy.server.find(',') + 1);
        ASSERT_TRUE(state_->ConnectDatabase(copy, false));
        state_->ServiceForegroundTasks();
        LoadAll(*state_);
        name1000_ = QueryText(
            "select rtrim(ResultsText, E'\\n') from QUESTIONRESULTS where ComputerID = 1000 and SiteID = 1 and "
            "AnalysisID = 1 and PropertyID = 1");
    }
    void TearDown() override {
        // The state was made from the base fixture's configuration and has sessions open on its
        // database, so it ends before the base TearDown; left to the destructor it would outlive
        // that call.
        state_.reset();
        SessionDeploymentTest::TearDown();
    }

    // The login's visible sets are cached per session with the report
    // filter's parts; a login keeps its restriction, so tests that change it
    // use another login.
    std::unique_ptr<WebReportsDataContext> MakeContext(const std::string& login = "key-1") {
        auto context = std::make_unique<WebReportsDataContext>(*state_, nullptr);
        context->SetUser("admin", login);
        // As the page set-up fills them: every database accepted.
        context->GetRestrictionFilter().GetDatabases().IncludeAll();
        context->GetReportFilter().GetDatabases().IncludeAll();
        return context;
    }

    // Steps the handle until it equals a default-made one, which stands for the end, and pairs
    // each item's database number with what `value` reads from it. `value` is a plain function
    // pointer, so the lambdas passed in may capture nothing, and callers spell out both template
    // arguments because a lambda does not deduce to a pointer.
    template <typename Handle, typename Value>
    static std::vector<std::pair<std::int32_t, Value>> Walk(Handle handle, Value (*value)(const Handle&)) {
        std::vector<std::pair<std::int32_t, Value>> items;
        for (; !(handle == Handle()); ++handle) items.emplace_back(handle.GetDatabaseID(), value(handle));
        return items;
    }

    std::unique_ptr<SessionGlobalState> state_;
    // Serves both as the expected name of computer 1000 and as the value of the restriction
    // filter's condition.
    std::string name1000_;
};

TEST_F(StoreWalksTest, ComputersInDatabaseOrderUnderBothFilters) {
    std::unique_ptr<WebReportsDataContext> context = MakeContext();
    context->PrepareVisibleSets();
    const auto computers = Walk<WebReportsDataContext::ComputerHandle, ComputerID>(
        context->BeginComputers(), [](const WebReportsDataContext::ComputerHandle& h) { return *h; });
    // Eight computers in each of the two databases.
    ASSERT_EQ(computers.size(), 16U);
    for (std::size_t index = 0; index < computers.size(); ++index) {
        EXPECT_EQ(computers[index].first, index < 8 ? 0 : 1);
        // Skips index 0, which has nothing before it, and index 8, where the second database
        // starts again at the lowest ID and the order across the border would not hold.
        if (index % 8 != 0) {
            EXPECT_LT(computers[index - 1].second, computers[index].second) << "ID order";
        }
    }

    // While a handle lives it holds the sessions for reading.
    {
        // The inner block ends this handle's life before the lock is asked about again; declared
        // outside it, the handle would still hold the sessions there.
        WebReportsDataContext::ComputerHandle handle = context->FindComputerInDatabase(1000, 1);
        ASSERT_FALSE(handle.AtEnd());
        EXPECT_EQ(*handle, 1000U);
        EXPECT_EQ(handle.GetDatabaseID(), 1);
        EXPECT_TRUE(state_->GetSessionsLock().IsHeldByThisThread());
    }
    EXPECT_FALSE(state_->GetSessionsLock().IsHeldByThisThread());
    // An unknown computer and an unknown database both give a handle at the end, not an exception.
    EXPECT_TRUE(context->FindComputerInDatabase(99999, 0).AtEnd());
    EXPECT_TRUE(context->FindComputerInDatabase(1000, 7).AtEnd()) << "no such database";
    // The database number comes first here and the computer second, the reverse of
    // FindComputerInDatabase.
    const WebReportsDataContext::ComputerReportTimeHandle reported = context->FindComputerReportTime(1, 1001);
    ASSERT_FALSE(reported.AtEnd());
    EXPECT_EQ(reported->first, 1001U);
    EXPECT_EQ(reported->second, state_->FindSession(1)->GetComputerStore().GetLastReportTime(1001));

    // The report filter excludes the second database; the restriction
    // filter lets one computer through.
    std::unique_ptr<WebReportsDataContext> filtered = MakeContext("key-2");
    filtered->GetReportFilter().GetDatabases().Exclude(1);
    // The name alone would let computer 1000 through in both databases; together with the
    // exclusion of database 1 a single item is left, {0, 1000}.
    filtered->GetRestrictionFilter().GetComputers().properties.AddCondition(
        PropertyCondition("Computer Name", name1000_), true);
    filtered->PrepareVisibleSets();
    const auto one = Walk<WebReportsDataContext::ComputerHandle, ComputerID>(
        filtered->BeginComputers(), [](const WebReportsDataContext::ComputerHandle& h) { return *h; });
    EXPECT_EQ(one, (std::vector<std::pair<std::int32_t, ComputerID>>{{0, 1000}}));
    // Each of these finds fails for one reason only: computer 1000 passes the restriction but its
    // database is excluded, and computer 1001 is in an accepted database but fails the
    // restriction.
    EXPECT_TRUE(filtered->FindComputerInDatabase(1000, 1).AtEnd()) << "an excluded database is at the end";
    EXPECT_TRUE(filtered->FindComputerInDatabase(1001, 0).AtEnd()) << "a computer the user may not see";
    EXPECT_TRUE(filtered->FindComputerReportTime(0, 1001).AtEnd()) << "nor its report time";
    // The counterpart of the line above: report times can be found in this context, so the missing
    // one is due to the computer.
    EXPECT_FALSE(filtered->FindComputerReportTime(0, 1000).AtEnd());

    // The computer-name property's results, loaded at once, walked in
    // computer order for the computers the user may see.
    const RetrievedPropertyID nameProperty = state_->FindSession(0)->FindRetrievedPropertyID("Computer Name");
    ASSERT_NE(nameProperty, RetrievedPropertyID{});
    WebReportsDataContext::PropertyComputerResultHandle one1000 =
        filtered->FindPropertyComputerResult(nameProperty, 0, 1000, 3);
    // Stops the test before a handle at the end could be dereferenced.
    ASSERT_FALSE(one1000.AtEnd());
    EXPECT_EQ(one1000->second->GetValue(0), name1000_);
    EXPECT_TRUE(filtered->FindPropertyComputerResult(nameProperty, 0, 1001, 3).AtEnd());
    std::vector<ComputerID> named;
    // Walked through the first context, which has no condition on computers, so all eight names
    // come, while `filtered` hides computer 1001 above.
    for (auto handle = context->BeginPropertyComputerResults(nameProperty, 1);
         !(handle == WebReportsDataContext::EndByPropertyComputerKey()); ++handle)
        named.push_back(handle->first);
    EXPECT_EQ(named.size(), 8U);
    EXPECT_TRUE(std::is_sorted(named.begin(), named.end()));

    // The look-ups by ID.
    EXPECT_EQ(context->GetComputerName(0, 1000), name1000_);
    EXPECT_EQ(context->GetComputerName(1, 1000), name1000_);
    // An unknown computer and an unknown database number give an empty name.
    EXPECT_EQ(context->GetComputerName(0, 424242), "");
    EXPECT_EQ(context->GetComputerName(9, 1000), "");
}

TEST_F(StoreWalksTest, PatchelsUsersAndLookUps) {
    std::unique_ptr<WebReportsDataContext> context = MakeContext();
    context->GetReportFilter().GetPatchels().AddCategory("Security", true);
    context->PrepareVisibleSets();
    std::vector<std::pair<std::int32_t, std::string>> patchels;
    for (auto handle = context->BeginPatchels(); !(handle == WebReportsDataContext::EndByPatchelID()); ++handle)
        if (handle->GetID() >= 50) patchels.emplace_back(handle.GetDatabaseID(), handle->GetName());
    // Patchel 50 comes once from each database; patchel 51 is missing from both because its
    // category is "Other".
    EXPECT_EQ(patchels, (std::vector<std::pair<std::int32_t, std::string>>{{0, "Patchel 50"}, {1, "Patchel 50"}}));
    EXPECT_TRUE(context->IsPatchelVisible(VNTPatchelID{1, 50}));
    EXPECT_FALSE(context->IsPatchelVisible(VNTPatchelID{1, 51})) << "the filter hides it";
    EXPECT_EQ(context->GetPatchelName(VNTPatchelID{1, 51}), "Patchel 51") << "names ignore the user's visibility";
    EXPECT_EQ(context->GetPatchelName(VNTPatchelID{1, 999}), "");
    const WebReportsDataContext::PatchelHandle found = context->FindPatchelInDatabase(VNTPatchelID{1, 50}, 1);
    ASSERT_FALSE(found.AtEnd());
    EXPECT_EQ(found.GetDatabaseID(), 1);

    std::size_t users = 0;
    for (auto handle = context->BeginUsers(); !(handle == WebReportsDataContext::EndByStringKey()); ++handle) ++users;
    EXPECT_EQ(users, 2U) << "the one operator in each database";
    EXPECT_EQ(context->GetActionName(0, 424242), "");
    std::size_t wizards = 0;
    // With nothing to walk, the first handle already equals the end and the body never runs.
    for (auto handle = context->BeginWizards(); !(handle == WebReportsDataContext::EndByWizardID()); ++handle)
        ++wizards;
    EXPECT_EQ(wizards, 0U) << "no site of the deployment carries wizards";
    std::vector<std::int32_t> codes;
    WebReportsDataContext::GetDefaultPatchelFieldCodes(codes);
    // These are the column numbers that WebReportsUser::IsPatchelColumnOn accepts; a code outside
    // 3 to 10 would read as switched off there.
    EXPECT_EQ(codes, (std::vector<std::int32_t>{3, 4, 5, 6, 7, 8, 9, 10}));
}

}  // namespace
