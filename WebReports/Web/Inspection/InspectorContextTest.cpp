// The inspector context over two loaded sessions of a generated deployment
// (the same database reached under two names, so every object is there once
// per database): each group of operations against what the stores hold, the
// operations the context does not serve, the holders it hands out, and a
// restricted login that must not see a computer outside its set anywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Store/Action/ActionStore.h"
#include "Store/ActionResult/ActionResultStore.h"
#include "Store/Computer/ComputerStore.h"
#include "Store/Property/ReservedProperties.h"
#include "Store/Property/RetrievedPropertyResult.h"
#include "Store/Site/UserStore.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Sessions/SessionDataContext.h"
#include "WebReports/Data/Sessions/SessionDeploymentTest.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Web/Inspection/WebReportsInspectorContext.h"

namespace {

// The fixture creates actions 10, 11 and 12. Loops run from kFirstAction up to but not including
// kFirstAction + kActions, which is 13.
constexpr std::uint32_t kFirstAction = 10;
constexpr std::uint32_t kActions = 3;

// Flattens a list of inspector objects to (database, key) pairs in list order, so that one
// EXPECT_EQ checks the order and any repeated entry as well as the members.
template <typename K>
std::vector<std::pair<std::uint32_t, K>> Pairs(const std::list<DatastoreInspectorObjectID<K>>& list) {
    std::vector<std::pair<std::uint32_t, K>> pairs;
    for (const auto& object : list) pairs.emplace_back(object.databaseID, object.key);
    return pairs;
}

// Builds the link that the context is expected to give. The identifier is encoded by URLParameter,
// so an identifier with an ampersand, such as "/a&b", needs no encoding written out in the tests.
std::string Address(const std::string& page, const std::string& parameter, const std::string& identifier) {
    return "/webreports?page=" + page + "&" + URLParameter::WithValue(parameter, identifier).ToQueryPart();
}

// Each test gets two sessions, 0 named "Main" and 1 named "Copy", over the same data. The data
// contexts made by MakeDataContext refer to state_, so they must be gone before TearDown; the
// tests keep them in locals, which end with the test body.
class InspectorContextTest : public SessionDeploymentTest {
protected:
    void SetUp() override {
        SessionDeploymentTest::SetUp();
        // A fatal assertion in the base class returns only from the base SetUp. Without this test
        // the rows below would be written to a deployment that was not set up.
        if (HasFatalFailure()) return;
        // The two Patchels differ on purpose: only 51 has a Body, which the test of GetPatchelBody
        // reads back, and only 51 gets result rows below.
        for (std::uint32_t id : {50u, 51u}) {
            DatabaseObject patchel(CPropertiesRow(kActionSiteName, id, true, ManyVersion(), 0, ZonedTime(), "", 0,
                                                  "Patchel " + std::to_string(id)));
            patchel.SetFieldText("Category", ConstData(std::string(id == 50 ? "Security" : "Other")));
            if (id == 51) patchel.SetFieldText("Body", ConstData(std::string("<p>Body of 51</p>")));
            CreateObject(*connection_, patchel);
        }
        // The generator's reports carry results of actions 10 and up.
        for (std::uint32_t id = kFirstAction; id < kFirstAction + kActions; ++id) {
            DatabaseObject action(CPropertiesRow(kActionSiteName, id, false, ManyVersion(), 0, ZonedTime(), "", 7,
                                                 "Action " + std::to_string(id)));
            // The action is targeted by relevance and not by a list of computers, which is why
            // GetTargetedComputers is expected to throw for it.
            action.SetFieldText("Relevance", "true");
            CreateObject(*connection_, action);
        }
        // Patchel 51 is relevant on two computers and not on a third.
        Execute(
            "insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, FirstBecameRelevant, "
            "LastBecameRelevant, ReportNumber) values (" +
            std::to_string(kActionSiteID) + ", 51, 1000, 1, '2026-03-04 05:06:07', '2026-03-04 05:06:07', 1), (" +
            std::to_string(kActionSiteID) + ", 51, 1001, 1, '2026-03-04 05:06:07', '2026-03-04 05:06:07', 1), (" +
            std::to_string(kActionSiteID) + ", 51, 1002, 0, null, null, 1)");
        // All rows and administrative fields are written before the sessions connect and load
        // further down, so that the stores hold them when a test starts.
        StoreActionSiteMasthead();
        // Deployment options are the administrative fields named "Z:<option>".
        SetAdminField(*connection_, "Z:Option", "on");
        // Markup, a quote and a semicolon must come back from the options unchanged; the context
        // hands out the raw value.
        SetAdminField(*connection_, "Z:Other", "<b>'; drop");
        // Two days of history: the computer counts, and the relevant Patchels
        // by severity.
        Execute(
            "insert into HISTORICAL_COMPUTER_COUNTS (ComputerCount, Time) values "
            "(8, '2026-02-01 00:00:00'), (5, '2026-01-02 03:04:05')");
        // Three rows but two points in time: the first two share one and must be merged into a
        // single history entry, so each database gives two entries.
        Execute(
            "insert into HISTORICAL_PATCHEL_COUNTS (RelevantPatchels, Time, Severity) values "
            "(3, '2026-01-02 03:04:05', 'Critical'), (4, '2026-01-02 03:04:05', 'Low'), "
            "(1, '2026-02-01 00:00:00', 'Low')");
        // The order of the connections fixes the numbers used throughout: "Main" is connected
        // first and becomes database 0, "Copy" becomes database 1.
        state_ = std::make_unique<SessionGlobalState>(configuration_);
        ASSERT_TRUE(state_->ConnectDatabase(Good("Main"), false));
        RemoteDatabaseEntry copy = Good("Copy");
        // Everything before the first comma of the server is replaced by localhost and the rest is
        // kept, so the second entry reaches the same database through another spelling of the
        // server.
        copy.server = "localhost," + copy.server.substr(copy.server.find(',') + 1);
        ASSERT_TRUE(state_->ConnectDatabase(copy, false));
        state_->ServiceForegroundTasks();
        LoadAll(*state_);
        // The expected name is read with plain SQL and not through a store, so the tests can hold
        // the stores against it. Trailing newlines of the stored result are trimmed, since the
        // name is later compared with a single value and used as a filter condition.
        name1000_ = QueryText(
            "select rtrim(ResultsText, E'\\n') from QUESTIONRESULTS where ComputerID = 1000 and SiteID = 1 and "
            "AnalysisID = 1 and PropertyID = 1");
    }
    // The sessions go first, while the deployment they are connected to still exists.
    void TearDown() override {
        state_.reset();
        SessionDeploymentTest::TearDown();
    }

    // Every database accepted; a restricted login sees only computer 1000.
    std::unique_ptr<WebReportsDataContext> MakeDataContext(const std::string& login, bool restricted) {
        auto context = std::make_unique<SessionDataContext>(*state_, nullptr);
        context->SetUser("admin", login);
        // The databases are opened in both filters, the login's restriction and the report's own,
        // so that what a test sees is limited by computers alone.
        context->GetRestrictionFilter().GetDatabases().IncludeAll();
        context->GetReportFilter().GetDatabases().IncludeAll();
        // The restriction is a condition on the "Computer Name" property, not a list of IDs. It
        // singles out computer 1000 because no other computer has that name.
        if (restricted)
            context->GetRestrictionFilter().GetComputers().properties.AddCondition(
                PropertyCondition("Computer Name", name1000_), true);
        // Comes last, once the user and both filters are complete, because the visible sets are
        // prepared from them.
        context->PrepareVisibleSets();
        return context;
    }

    // The number must be 0 or 1, the two sessions that SetUp connects, since the result is
    // dereferenced at once.
    WebReportsSession& Session(std::int32_t database) { return *state_->FindSession(database); }

    std::unique_ptr<SessionGlobalState> state_;
    // The name of computer 1000 as the database holds it: the expected property value, and the
    // condition of the restricted login.
    std::string name1000_;
};

TEST_F(InspectorContextTest, IdentitiesComputersGroupsAndProperties) {
    std::unique_ptr<WebReportsDataContext> data = MakeDataContext("key-1", false);
    WebReportsInspectorContext web(data.get());
    // The cast goes up to InspectorContext and then down with dynamic_cast, the way an inspector
    // that is handed only the engine's context has to find the datastore operations.
    DatastoreInspectorContext* context = dynamic_cast<DatastoreInspectorContext*>(static_cast<InspectorContext*>(&web));
    ASSERT_NE(context, nullptr) << "the inspectors reach the operations through the engine's context";
    EXPECT_FALSE(context->IsConsoleContext());
    EXPECT_TRUE(context->IsWebReportsContext());

    {
        // The handle lives in its own block so that its holder is released before the count of
        // live holders at the end of the test.
        const auto computers = context->GetAllComputers();
        std::vector<std::pair<std::uint32_t, ComputerID>> expected;
        // Eight computers, 1000 to 1007, in each of two databases make sixteen pairs: (0, 1000) to
        // (0, 1007), then (1, 1000) to (1, 1007).
        for (std::uint32_t database : {0u, 1u})
            for (ComputerID computer = 1000; computer < 1008; ++computer) expected.emplace_back(database, computer);
        EXPECT_EQ(Pairs(*computers), expected) << "databases in order, computers in ID order";
    }
    EXPECT_EQ(*context->GetDatabaseName(1), "Copy");
    EXPECT_EQ(*context->GetDatabaseName(9), "") << "an unknown database has an empty name";
    EXPECT_EQ(context->GetLastReportTime(ComputerObject(1, 1003)),
              Session(1).GetComputerStore().GetLastReportTime(1003));
    // An unknown database is an error here, while GetDatabaseName above answers it with an empty
    // name.
    EXPECT_THROW(context->GetLastReportTime(ComputerObject(9, 1003)), NoSuchDatabaseID);

    // Identities that the data has, and those it has not.
    struct MakeCase {
        const char* what;
        // Wrapped in a function so that the loop below can run the call inside EXPECT_THROW or
        // EXPECT_NO_THROW.
        std::function<void()> make;
        bool exists;
    };
    // Looked up in session 0 but used with database 1 too. That works because both sessions read
    // the same data, so the property has the same ID in each.
    const RetrievedPropertyID nameProperty = Session(0).FindRetrievedPropertyID("Computer Name");
    const VNTPatchelID patchel50{Session(0).GetSiteStore().FindSiteIDByName(kActionSiteName), 50};
    // Making an object checks that the data has it, except for users and sites: a user name that
    // nobody has and site 4242 are both accepted. A computer of the unknown database 7 counts as a
    // missing object and not as a missing database.
    const std::vector<MakeCase> makes = {
        {"computer", [&] { context->MakeComputerObject(0, 1000); }, true},
        {"unknown computer", [&] { context->MakeComputerObject(0, 424242); }, false},
        {"computer of an unknown database", [&] { context->MakeComputerObject(7, 1000); }, false},
        {"Patchel", [&] { context->MakePatchelObject(1, patchel50); }, true},
        {"unknown Patchel",
         [&] {
             context->MakePatchelObject(1, VNTPatchelID{patchel50.Site, 999});
         },
         false},
        {"action", [&] { context->MakeActionObject(0, kFirstAction); }, true},
        {"unknown action", [&] { context->MakeActionObject(0, 999); }, false},
        {"property", [&] { context->MakePropertyObject(0, nameProperty); }, true},
        {"unknown property",
         [&] {
             context->MakePropertyObject(0, RetrievedPropertyID{77, 77, 77});
         },
         false},
        {"unknown activation", [&] { context->MakeActivationObject(0, 4242); }, false},
        {"unknown group",
         [&] {
             context->MakeComputerGroupObject(0, VNTPatchelID{1, 4242});
         },
         false},
        {"unknown asset", [&] { context->MakeUnmanagedAssetObject(0, 4242); }, false},
        {"unknown asset field", [&] { context->MakeUnmanagedAssetFieldObject(0, 4242); }, false},
        {"unknown wizard",
         [&] {
             context->MakeWizardObject(0, WizardID{std::nullopt, FileLocation("x.rir")});
         },
         false},
        {"any user", [&] { context->MakeUserObject(0, "nobody at all"); }, true},
        {"any site", [&] { context->MakeSiteObject(0, InspectorSiteKey(SiteID{4242})); }, true},
    };
    for (const MakeCase& make : makes) {
        if (make.exists)
            EXPECT_NO_THROW(make.make()) << make.what;
        else
            EXPECT_THROW(make.make(), NoSuchObject) << make.what;
    }
    // Wizards differ from computers here: the unknown database shows through as NoSuchDatabaseID
    // and does not become NoSuchObject.
    EXPECT_THROW(context->MakeWizardObject(9, WizardID{}), NoSuchDatabaseID);

    // Properties by name (case folded) and their results.
    const PropertyObject byName = context->FindPropertyByName("COMPUTER name", "COMPUTER name" + 13);
    EXPECT_EQ(byName.databaseID, 0U) << "the first database that has it";
    EXPECT_EQ(byName.key, nameProperty);
    // The first 12 characters of an existing name must not match, so the whole name is compared
    // and not a prefix.
    EXPECT_THROW(context->FindPropertyByName("Computer Nam", "Computer Nam" + 12), NoSuchObject);
    EXPECT_EQ(context->GetProperty(byName)->GetName(), "Computer Name");
    // The exception depends on the operation: GetProperty throws NoSuchRetrievedPropertyID for
    // this ID, while GetStatisticalBins below throws NoSuchObject for the same one.
    EXPECT_THROW(context->GetProperty(PropertyObject(0, RetrievedPropertyID{77, 77, 77})), NoSuchRetrievedPropertyID);
    const PropertyObject reserved = context->GetReservedPropertyObject(1, ReservedPropertyKey::ComputerName);
    EXPECT_EQ(reserved.key, nameProperty);
    {
        // There are two levels of null: the handle itself, and the reference inside it, which is
        // null when there is no result. The second is what IsNull reads here.
        const auto result = context->GetPropertyResult(byName, ComputerObject(0, 1000), 3);
        ASSERT_FALSE(result->IsNull());
        EXPECT_EQ(result->Get()->GetValue(0), name1000_);
        EXPECT_TRUE(context->GetPropertyResult(byName, ComputerObject(1, 1000), 3)->IsNull())
            << "a property and a computer of two databases";
    }
    // A walk over the results asks for them in the background; they are loaded
    // now, read at once above.
    context->GetPropertyResult(PropertyObject(1, nameProperty), ComputerObject(1, 1000), 3);
    // The eight computers of database 1 alone; those of database 0 must not be counted in.
    EXPECT_EQ(context->GetPropertyReportingComputers(PropertyObject(1, nameProperty))->size(), 8U);
    // Statistical bins: a property with bins, one without (an empty list
    // counts as missing), and a database without a session.
    AddStatisticalBin(nameProperty);
    const StatisticalBinList* bins = context->GetStatisticalBins(byName);
    ASSERT_NE(bins, nullptr);
    EXPECT_EQ(bins->size(), 1U);
    // The bin was added once and is seen through both sessions.
    EXPECT_EQ(context->GetStatisticalBins(PropertyObject(1, nameProperty))->size(), 1U);
    EXPECT_THROW(context->GetStatisticalBins(PropertyObject(0, RetrievedPropertyID{77, 77, 77})), NoSuchObject);
    EXPECT_THROW(context->GetStatisticalBins(PropertyObject(9, nameProperty)), NoSuchObject);
    // Every property is listed once per database, so the total is twice the number that one
    // session holds.
    EXPECT_EQ(context->GetAllProperties()->size(), Session(0).GetRetrievedPropertyStore().GetProperties().size() * 2);

    // Computer groups: the deployment has none.
    EXPECT_TRUE(context->GetComputerGroupMembers(PatchelObject(0, VNTPatchelID{1, 4242}))->empty());
    EXPECT_EQ(context->GetAllComputerGroups()->size(), Session(0).GetComputerGroupStore().GetGroups().size() +
                                                           Session(1).GetComputerGroupStore().GetGroups().size());
    EXPECT_EQ(web.GetLiveHolderCount(), 0U) << "every holder released with its handle";
}

TEST_F(InspectorContextTest, HoldsTheSessionsForItsWholeLife) {
    std::unique_ptr<WebReportsDataContext> data = MakeDataContext("key-1", false);
    SessionsLock& lock = state_->GetSessionsLock();
    // The lock must be free before the context is made; otherwise the checks below could pass
    // without the context having taken it.
    ASSERT_FALSE(lock.IsHeldByThisThread());
    {
        WebReportsInspectorContext context(data.get());
        EXPECT_TRUE(lock.IsHeldByThisThread()) << "no refresh can replace a record it lent";
        // The record is used after GetAction has returned and its own session hold has ended. Only
        // the lock that the context keeps makes this valid.
        const Action* record = context.GetAction(ActionObject(0, kFirstAction));
        EXPECT_TRUE(lock.IsHeldByThisThread()) << "between operations too";
        EXPECT_EQ(record->GetID(), kFirstAction);
    }
    // The destructor of the context gives the lock back, so a context that is kept for long also
    // keeps the lock for long.
    EXPECT_FALSE(lock.IsHeldByThisThread());
}

TEST_F(InspectorContextTest, HoldersAreReleasedOnceAndMovedHandlesReleaseNothing) {
    std::unique_ptr<WebReportsDataContext> data = MakeDataContext("key-1", false);
    WebReportsInspectorContext context(data.get());
    {
        // Each handle counts as one live holder in the context that made it, so the count shows
        // both leaks and double releases.
        auto first = context.GetDatabaseName(0);
        EXPECT_EQ(context.GetLiveHolderCount(), 1U);
        // Moving hands the holder over: the count stays at 1 and the source becomes null, so its
        // destructor has nothing to release.
        auto second = std::move(first);
        EXPECT_TRUE(first.IsNull());
        EXPECT_EQ(*second, "Main");
        EXPECT_EQ(context.GetLiveHolderCount(), 1U);
        // Covers move assignment into an empty handle, next to the move construction above. Three
        // handles have existed by then, but there is still just one holder.
        DatastoreInspectorContext::ObjectHandle<std::string> third;
        third = std::move(second);
        EXPECT_EQ(context.GetLiveHolderCount(), 1U);
    }
    EXPECT_EQ(context.GetLiveHolderCount(), 0U);
    // Releasing null is allowed and must not lower the count; from 0 an unsigned count would wrap
    // around to its largest value.
    context.ReleaseObjectHolder(nullptr);
    EXPECT_EQ(context.GetLiveHolderCount(), 0U);

    // A result reference keeps its record alive after every other holder let go.
    const RetrievedPropertyID nameProperty = Session(0).FindRetrievedPropertyID("Computer Name");
    auto handle = context.GetPropertyResult(PropertyObject(0, nameProperty), ComputerObject(0, 1001), 3);
    ASSERT_FALSE(handle->IsNull());
    const RetrievedPropertyResult* record = handle->Get();
    // The number of references held by the stores and the handle is not fixed, so the test
    // compares against this starting value and not against a constant.
    const std::uint32_t held = record->GetReferenceCount();
    {
        // Copying the reference adds one and the end of the block takes it away again, which shows
        // that the copy shares the record.
        NullOrPropertyResultRef copy = *handle;
        EXPECT_EQ(record->GetReferenceCount(), held + 1);
    }
    EXPECT_EQ(record->GetReferenceCount(), held);
}

TEST_F(InspectorContextTest, OperationsNotServedAnswerNoSuchObject) {
    std::unique_ptr<WebReportsDataContext> data = MakeDataContext("key-1", false);
    WebReportsInspectorContext web(data.get());
    // The operations are called through the interface, as the inspectors do it, while web is kept
    // for the holder count, which belongs to the concrete class.
    DatastoreInspectorContext& context = web;
    const PatchelObject patchel(0, VNTPatchelID{1, 50});
    const NumberedObject filter(0, 1);
    const WizardObject wizard(0, WizardID{});
    // The arguments are there to satisfy the signatures. The last case names database 9, which has
    // no session: it must still answer NoSuchObject, so the refusal of a private variable comes
    // before the session look-up that would throw NoSuchDatabaseID.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"MakeFilterObject", [&] { context.MakeFilterObject(1); }},
        {"GetCurrentComputer", [&] { context.GetCurrentComputer(); }},
        {"GetCurrentPatchel", [&] { context.GetCurrentPatchel(); }},
        {"GetUnlockedComputerCount", [&] { context.GetUnlockedComputerCount(patchel); }},
        {"IsLocallyVisible", [&] { context.IsLocallyVisible(patchel); }},
        {"GetCurrentConsoleUser", [&] { context.GetCurrentConsoleUser(); }},
        {"GetCurrentWizard", [&] { context.GetCurrentWizard(); }},
        {"GetCurrentUnmanagedAsset", [&] { context.GetCurrentUnmanagedAsset(); }},
        {"GetWizardLinkHref", [&] { context.GetWizardLinkHref(wizard); }},
        {"GetAllFilters", [&] { context.GetAllFilters(); }},
        {"GetFilter", [&] { context.GetFilter(filter); }},
        {"GetFilterComputerSet", [&] { context.GetFilterComputerSet(filter); }},
        {"GetFilterPatchelSet", [&] { context.GetFilterPatchelSet(filter); }},
        {"GetFilterTaskSet", [&] { context.GetFilterTaskSet(filter); }},
        {"GetFilterBaselineSet", [&] { context.GetFilterBaselineSet(filter); }},
        {"GetFilterAnalysisSet", [&] { context.GetFilterAnalysisSet(filter); }},
        {"GetFilterActionSet", [&] { context.GetFilterActionSet(filter); }},
        {"GetFilterComputerGroupSet", [&] { context.GetFilterComputerGroupSet(filter); }},
        {"GetFilterUserSet", [&] { context.GetFilterUserSet(filter); }},
        {"ReservedOperation", [&] { context.ReservedOperation(); }},
        {"GetPropertiesXML", [&] { context.GetPropertiesXML({PropertyObject(0, RetrievedPropertyID{})}); }},
        {"GetPatchelsXML", [&] { context.GetPatchelsXML({patchel}); }},
        {"GetActionsXML", [&] { context.GetActionsXML({}); }},
        {"a private wizard variable, even of an unknown database",
         [&] { context.GetWizardVariable(WizardObject(9, WizardID{}), true, "a", "a" + 1); }},
    };
    for (const auto& [name, operation] : operations) EXPECT_THROW(operation(), NoSuchObject) << name;
    // An operation that throws must not leave a holder behind, since no handle ever reached the
    // caller to release it.
    EXPECT_EQ(web.GetLiveHolderCount(), 0U);
}

TEST_F(InspectorContextTest, SitesAndPatchels) {
    std::unique_ptr<WebReportsDataContext> data = MakeDataContext("key-1", false);
    WebReportsInspectorContext web(data.get());
    DatastoreInspectorContext& context = web;
    const SiteID actionSite = Session(0).GetSiteStore().FindSiteIDByName(kActionSiteName);

    // Each database's action site once with its own database, external sites
    // once with database 0, no operator site for a master operator.
    std::set<std::pair<std::uint32_t, SiteID>> siteIDs;
    // Operator sites are counted apart because their key is a name and not a SiteID. Their number
    // is checked below against the operators who are not masters.
    std::size_t operatorSites = 0;
    {
        const auto sites = context.GetAllSites();
        for (const SiteObject& site : *sites) {
            // The pointer form of boost::get gives null when the key holds the other type, so
            // operator sites fall through to the counter without an exception.
            if (const SiteID* id = boost::get<SiteID>(&site.key))
                EXPECT_TRUE(siteIDs.emplace(site.databaseID, *id).second) << "listed once";
            else
                ++operatorSites;
        }
    }
    EXPECT_TRUE(siteIDs.count({0, actionSite}));
    EXPECT_TRUE(siteIDs.count({1, actionSite}));
    std::size_t nonMasters = 0;
    for (const auto& [name, user] : Session(0).GetUserStore().GetUsers()) nonMasters += user.IsMaster() ? 0 : 1;
    // Both sessions read the same users, so each operator who is not a master adds one site per
    // database.
    EXPECT_EQ(operatorSites, 2 * nonMasters);
    EXPECT_EQ(context.GetSite(actionSite)->Name, Session(0).GetSiteStore().GetSite(actionSite).Name);
    // The comparison is by address, so an equal site record in session 1 would not pass: database
    // 1 asks, and session 0 lends its record.
    EXPECT_EQ(context.GetActionSite(1), &Session(0).GetSiteStore().GetSite(actionSite))
        << "the first session that has the site answers";
    EXPECT_THROW(context.GetSite(4242), NoSuchSite);
    // An unknown database has no action site to name, which shows as NoSuchSiteID, while an
    // unknown site number above is NoSuchSite.
    EXPECT_THROW(context.GetActionSite(9), NoSuchSiteID);
    EXPECT_TRUE(context.IsSiteGloballyReadable(SiteObject(0, InspectorSiteKey(actionSite))));
    // The key holds a SiteID where an operator site's name is wanted. The reference form of
    // boost::get throws bad_get in that case, and callers must be ready for it next to
    // NoSuchObject.
    EXPECT_THROW(context.GetSiteWriters(SiteObject(0, InspectorSiteKey(actionSite))), boost::bad_get);
    EXPECT_THROW(context.GetCustomSite(0, CustomSiteName()), NoSuchObject);

    // A Patchel of the action site made from its site, and one that does not exist.
    const SiteObject site(0, InspectorSiteKey(actionSite));
    const PatchelObject patchel = context.MakeSitePatchelObject(50, site);
    // The site of the object and the number 50 together form the Patchel's ID; the database is
    // taken from the site object.
    EXPECT_EQ(patchel.key, (VNTPatchelID{actionSite, 50}));
    EXPECT_EQ(context.GetPatchel(patchel)->GetName(), "Patchel 50");
    EXPECT_THROW(context.GetPatchel(context.MakeSitePatchelObject(999, site)), NoSuchObject);
    EXPECT_EQ(*context.GetPatchelBody(context.MakeSitePatchelObject(51, site)), "<p>Body of 51</p>")
        << "a plain description, as the description page shows it";
    EXPECT_THROW(context.GetPatchelBody(context.MakeSitePatchelObject(999, site)), NoSuchObject);
    EXPECT_TRUE(context.IsGloballyVisible(patchel));
    // Narrowed to the action site and to IDs from 50 up, so that Patchels brought by the generated
    // deployment do not disturb the comparison.
    std::set<std::pair<std::uint32_t, std::int32_t>> patchels;
    {
        const auto handle1 = context.GetAllPatchels();
        for (const PatchelObject& each : *handle1)
            if (each.key.Site == actionSite && each.key.ID >= 50) patchels.emplace(each.databaseID, each.key.ID);
    }
    EXPECT_EQ(patchels, (std::set<std::pair<std::uint32_t, std::int32_t>>{{0, 50}, {0, 51}, {1, 50}, {1, 51}}));
    EXPECT_EQ(
        *context.GetPatchelLinkHref(patchel),
        Address("SinglePatchelReport", "PatchelID", MakeObjectIdentifier(data->GetSiteDisplayName(actionSite), 50)));

    // Results of a Patchel that the reports gave results for, against its
    // result-time record.
    const PatchelResultTimeStore& results = Session(0).GetPatchelResultTimeStore();
    // Fatal, because column 0 is read right below and an empty store has none.
    ASSERT_NE(results.GetColumnCount(), 0u) << "the reports carry Patchel results";
    const VNTPatchelID resultPatchel = results.GetColumn(0).GetPatchel();
    std::set<ComputerID> all;
    std::set<ComputerID> relevant;
    // A stored result names its computer by an index into the store, which has to be translated to
    // a computer ID. The computers are collected twice: all that have a result, and those on which
    // the Patchel is relevant.
    for (const StoredPatchelResult& time : results.GetColumn(0).GetResults()) {
        const ComputerID computer = results.GetComputerOfIndex(time.GetComputerIndex());
        all.insert(computer);
        if (time.IsRelevant()) relevant.insert(computer);
    }
    const PatchelObject withResults(0, resultPatchel);
    std::set<ComputerID> found;
    {
        const auto handle2 = context.GetResultComputers(withResults);
        for (const ComputerObject& computer : *handle2) {
            EXPECT_EQ(computer.databaseID, 0U);
            found.insert(computer.key);
        }
    }
    // GetResultComputers lists computers whether the Patchel is relevant on them or not; the two
    // checks after it count the relevant ones only.
    EXPECT_EQ(found, all);
    EXPECT_EQ(context.GetApplicableComputers(withResults)->size(), relevant.size());
    EXPECT_EQ(context.GetApplicableComputerCount(withResults), relevant.size());
    const StoredPatchelResult& first = results.GetColumn(0).GetResults().front();
    const ComputerID computer = results.GetComputerOfIndex(first.GetComputerIndex());
    // The stored form is unpacked once here, and the checks below compare with its fields.
    const PatchelResultTime time = first.GetTime();
    EXPECT_EQ(context.IsRelevant(withResults, ComputerObject(0, computer)), time.IsRelevant != 0);
    EXPECT_TRUE(context.IsPatchelResultKnown(withResults, ComputerObject(0, computer))) << "relevant or not";
    EXPECT_FALSE(context.IsPatchelResultKnown(withResults, ComputerObject(1, computer))) << "another database";
    EXPECT_FALSE(context.IsPatchelResultKnown(withResults, ComputerObject(0, 424242))) << "a computer never reported";
    EXPECT_FALSE(context.IsPatchelResultKnown(patchel, ComputerObject(0, computer))) << "a Patchel nobody reported on";
    EXPECT_FALSE(context.IsRelevant(withResults, ComputerObject(1, computer))) << "another database";
    // Zero means the Patchel never became relevant, and the operation then throws. Otherwise the
    // stored number is multiplied by 1000000, so 3 would become 3000000; it is widened to 64 bits
    // first, since a 32-bit product would overflow from 2148 on.
    if (time.FirstRelevant != 0)
        EXPECT_EQ(context.GetFirstBecameRelevant(withResults, ComputerObject(0, computer)),
                  Instant(static_cast<std::int64_t>(time.FirstRelevant) * 1000000));
    else
        EXPECT_THROW(context.GetFirstBecameRelevant(withResults, ComputerObject(0, computer)), NoSuchObject);
    // With a Patchel and a computer of two databases the times throw, while IsRelevant answers
    // false for the same pair.
    EXPECT_THROW(context.GetLastBecameNonrelevant(withResults, ComputerObject(1, computer)), NoSuchObject);
    EXPECT_EQ(context.GetOpenActionCount(patchel), 0U);
    EXPECT_EQ(web.GetLiveHolderCount(), 0U);
}

TEST_F(InspectorContextTest, ActionsUsersCommentsLinksAndOptions) {
    std::unique_ptr<WebReportsDataContext> data = MakeDataContext("key-1", false);
    WebReportsInspectorContext web(data.get());
    DatastoreInspectorContext& context = web;

    std::set<std::pair<std::uint32_t, ActionID>> actions;
    {
        const auto handle3 = context.GetAllActions();
        for (const ActionObject& action : *handle3) actions.emplace(action.databaseID, action.key);
    }
    // Checks that the fixture's actions are among those listed in both databases; other actions
    // may be there as well.
    for (std::uint32_t database : {0u, 1u})
        for (ActionID id = kFirstAction; id < kFirstAction + kActions; ++id)
            EXPECT_TRUE(actions.count({database, id})) << database << " " << id;
    // An object of database 1 is used so that the results can be held against the stores of
    // session 1, down to the address of the record.
    const ActionObject action(1, kFirstAction);
    EXPECT_EQ(context.GetAction(action)->GetName(), "Action 10");
    EXPECT_THROW(context.GetAction(ActionObject(1, 999)), NoSuchObject);
    EXPECT_TRUE(context.GetMemberActions(action)->empty()) << "a single action has no members";
    EXPECT_TRUE(context.GetDependencyActions(action)->empty());
    // The targeting method is not the one with a stored list of computers, so the call throws
    // before it reads any IDs.
    EXPECT_THROW(context.GetTargetedComputers(action), NoSuchObject) << "targeted by relevance";
    // The action names no source, so the unset ID {-1, -1} reaches MakePatchelObject, which does
    // not find it.
    EXPECT_THROW(context.GetActionSourcePatchel(action), NoSuchObject) << "an action of no Patchel";

    // The action's results in its own database, for the computers it targets
    // or that reported.
    std::set<ComputerID> reported;
    {
        const auto handle4 = context.GetActionReportingComputers(action);
        for (const ComputerObject& computer : *handle4) {
            // The walk must stop at the end of database 1 and not carry computers of another
            // database into the list.
            EXPECT_EQ(computer.databaseID, 1U);
            reported.insert(computer.key);
        }
    }
    // The expected set is built from the raw store. It leaves out results of computers that the
    // action neither targets nor heard from, because the operation does not list those either.
    std::set<ComputerID> stored;
    const ActionResultStore& resultStore = Session(1).GetActionResultStore();
    const auto& resultsByAction = resultStore.GetResults();
    const auto entry = resultsByAction.find(kFirstAction);
    // Fatal, because the entry is dereferenced in the loop that follows.
    ASSERT_NE(entry, resultsByAction.end()) << "the reports carry results of the action";
    for (const auto& [computer, result] : entry->second.computers)
        if (resultStore.IsComputerTargetedOrReporting(kFirstAction, computer)) stored.insert(computer);
    // Also fatal: the first element is read below, and two empty sets would compare as equal
    // without showing anything.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(reported, stored);
    const ComputerID first = *stored.begin();
    EXPECT_TRUE(context.HasActionResult(action, ComputerObject(1, first)));
    EXPECT_FALSE(context.HasActionResult(action, ComputerObject(0, first))) << "another database";
    // Compared by address: the context lends the store's own record and makes no copy.
    EXPECT_EQ(context.GetActionResult(action, ComputerObject(1, first)),
              entry->second.computers.find(first)->second.get());
    EXPECT_THROW(context.GetActionResult(action, ComputerObject(0, first)), NoSuchObject);

    // Users.
    const auto users = context.GetAllUsers();
    ASSERT_EQ(users->size(), 2U) << "the one operator in each database";
    const UserObject user = users->front();
    EXPECT_EQ(context.GetUser(user)->GetUserName(), user.key);
    // Looking a user up by name and by object must end at the same stored record, so the pointers
    // are compared.
    EXPECT_EQ(context.GetUserByName(user.databaseID, user.key), context.GetUser(user));
    EXPECT_THROW(context.GetUser(UserObject(0, "nobody")), NoSuchObject);
    EXPECT_THROW(context.HasCustomContentRight(UserObject(0, "nobody")), NoSuchObject);
    // The unknown database 9 is turned into NoSuchObject here, while GetComputerComments further
    // down lets NoSuchDatabaseID through for the same number.
    EXPECT_THROW(context.HasCustomContentRight(UserObject(9, user.key)), NoSuchObject);
    EXPECT_FALSE(context.HasCustomContentRight(user)) << "no operator-list entry";
    // A master administers every computer of its database, so the expected answer is true for one
    // and otherwise what the property results say.
    const bool master = context.GetUser(user)->IsMaster();
    EXPECT_EQ(context.IsAdministrator(user, ComputerObject(user.databaseID, 1002)),
              master || Session(static_cast<std::int32_t>(user.databaseID))
                            .GetRetrievedPropertyResultStore()
                            .IsAdministeredBy(user.key, 1002));
    // The database number is raised by one, so even a master gets false: the rights of an operator
    // end at its own database.
    EXPECT_FALSE(context.IsAdministrator(user, ComputerObject(user.databaseID + 1, 1002))) << "another database";

    // Comments: none stored, an empty list each.
    EXPECT_TRUE(context.GetComputerComments(ComputerObject(0, 1000))->empty());
    EXPECT_TRUE(context.GetActionComments(action)->empty());
    EXPECT_TRUE(context.GetPatchelComments(PatchelObject(0, VNTPatchelID{1, 50}))->empty());
    EXPECT_THROW(context.GetComputerComments(ComputerObject(9, 1000)), NoSuchDatabaseID);

    // Wizards and assets: the deployment has none.
    EXPECT_TRUE(context.GetAllWizards()->empty());
    EXPECT_THROW(context.GetWizard(WizardObject(0, WizardID{})), NoSuchObject);
    EXPECT_THROW(context.GetWizardVariableNames(WizardObject(0, WizardID{}), false), NoSuchObject);
    EXPECT_TRUE(context.GetAllUnmanagedAssets()->empty());
    // Asset 1 does not exist, so the call already fails while fetching the asset, before any
    // source is looked up.
    EXPECT_THROW(context.GetUnmanagedAssetSource(NumberedObject(0, 1)), NoSuchObject);
    // The same unknown analysis gives an exception when one activation is asked for and an empty
    // list when all are.
    EXPECT_THROW(context.GetBestActivation(PatchelObject(0, VNTPatchelID{1, 4242})), NoSuchObject);
    EXPECT_TRUE(context.GetActivations(PatchelObject(0, VNTPatchelID{1, 4242}))->empty());

    // Links of single-object reports, with an empty name for an unknown database.
    EXPECT_EQ(*context.GetComputerLinkHref(ComputerObject(1, 1003)),
              Address("SingleComputerReport", "ComputerName", MakeObjectIdentifier("Copy", 1003)));
    EXPECT_EQ(*context.GetActionLinkHref(ActionObject(0, 12)), Address("SingleActionReport", "ActionID", "Main/12"));
    // Links are built without asking whether the object exists. Database 9 has an empty name, so
    // the identifier begins with the slash; asset 7 below does not exist either and still gets its
    // link.
    EXPECT_EQ(*context.GetUserLinkHref(UserObject(9, "a&b")), Address("SingleOperatorReport", "OperatorID", "/a&b"));
    EXPECT_EQ(*context.GetUnmanagedAssetLinkHref(NumberedObject(0, 7)),
              Address("SingleUnmanagedAssetReport", "AssetID", MakeObjectIdentifier("Main", 7)));

    // Deployment options: exact names, in session order.
    const std::string option = "Option";
    const auto found = context.FindDeploymentOptions(option.data(), option.data() + option.size());
    ASSERT_EQ(found->size(), 2U);
    EXPECT_EQ(found->front().databaseID, 0U);
    EXPECT_EQ(found->back().databaseID, 1U);
    EXPECT_EQ(found->front().value, "on");
    // Option names are matched with their case, unlike property names, for which "COMPUTER name"
    // finds "Computer Name".
    const std::string lower = "option";
    EXPECT_TRUE(context.FindDeploymentOptions(lower.data(), lower.data() + lower.size())->empty());
    {
        const auto all = context.GetAllDeploymentOptions();
        std::vector<std::tuple<std::uint32_t, std::string, std::string>> options;
        // The order is part of the expectation: by database first and by option name within it.
        for (const WRDeploymentOption& each : *all) options.emplace_back(each.databaseID, each.name, each.value);
        EXPECT_EQ(
            options,
            (std::vector<std::tuple<std::uint32_t, std::string, std::string>>{
                {0, "Option", "on"}, {0, "Other", "<b>'; drop"}, {1, "Option", "on"}, {1, "Other", "<b>'; drop"}}));
    }
    EXPECT_EQ(context.GetDeploymentOptions(1)->at("Other"), "<b>'; drop");
    EXPECT_THROW(context.GetDeploymentOptions(9), NoSuchDatabaseID);
    // The block above has released its own list, and the temporaries ended with their statements.
    // That leaves users and found.
    EXPECT_EQ(web.GetLiveHolderCount(), 2U) << "the user list and the options found are still held";
}

TEST_F(InspectorContextTest, HistoryOfEveryDatabaseInTimeOrder) {
    std::unique_ptr<WebReportsDataContext> data = MakeDataContext("key-1", false);
    WebReportsInspectorContext web(data.get());
    DatastoreInspectorContext& context = web;
    {
        const auto computers = context.GetComputerCountHistory();
        std::vector<std::tuple<std::uint32_t, Instant, std::int32_t>> counts;
        for (const WRHistoricalComputerCount& each : *computers)
            counts.emplace_back(each.databaseID, each.time, each.count);
        // Two databases with two days each. Index i belongs to database i / 2 and day i % 2, so i
        // = 2 is the first day of database 1. Fatal, since the loop reads four elements.
        ASSERT_EQ(counts.size(), 4U);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(std::get<0>(counts[i]), i / 2) << "databases in order";
            // The later day, with 8 computers, was inserted first, so getting 5 before 8 shows
            // that the order comes from the time and not from the rows.
            EXPECT_EQ(std::get<2>(counts[i]), i % 2 == 0 ? 5 : 8) << "within one, by time";
        }
        EXPECT_LT(std::get<1>(counts[0]), std::get<1>(counts[1]));
    }
    const auto patchels = context.GetPatchelCountHistory();
    // The table has three rows for two times; merged by time they give two entries in each of the
    // two databases.
    ASSERT_EQ(patchels->size(), 4U);
    const WRHistoricalPatchelCount& first = patchels->front();
    EXPECT_EQ(first.databaseID, 0U);
    // The earliest entry of database 0 carries both severities of that moment in one map.
    EXPECT_EQ(first.counts, (std::map<std::string, std::int32_t>{{"Critical", 3}, {"Low", 4}}));
    EXPECT_EQ(patchels->back().databaseID, 1U);
    // The last entry is the later day of database 1, on which only Low was recorded; a severity
    // without a row is absent and not listed as zero.
    EXPECT_EQ(patchels->back().counts, (std::map<std::string, std::int32_t>{{"Low", 1}}));
    // The computer history was released with its block, so only the Patchel history is still held.
    EXPECT_EQ(web.GetLiveHolderCount(), 1U);
}

// The look-ups by key keep what the walks over every object keep of that key,
// for a login that sees everything and for one restricted to one computer:
// keys in both databases, in none, and the relevant Patchels of computers the
// login may and may not see.
TEST_F(InspectorContextTest, LookUpsByKeyKeepWhatTheWalksKeep) {
    // Each pass has its own data context and login name, so what one login may see cannot carry
    // over to the other.
    for (const bool restricted : {false, true}) {
        SCOPED_TRACE(restricted ? "restricted login" : "every computer");
        std::unique_ptr<WebReportsDataContext> data = MakeDataContext(restricted ? "key-r" : "key-a", restricted);
        WebReportsInspectorContext web(data.get());
        DatastoreInspectorContext& context = web;
        // Filters the list of a walk down to one key and returns the same type as Pairs, so both
        // sides of a comparison keep their order and can be compared directly.
        const auto kept = [](const auto& list, auto keep) {
            std::decay_t<decltype(Pairs(list))> pairs;
            for (const auto& object : list)
                if (keep(object)) pairs.emplace_back(object.databaseID, object.key);
            return pairs;
        };
        const auto computers = context.GetAllComputers();
        {
            // The one-block form is not a std::list, so it is copied into one for Pairs; it must
            // hold the same computers in the same order as the walk.
            const auto block = context.GetAllComputersInOneBlock();
            EXPECT_EQ(Pairs(*computers), Pairs(std::list<ComputerObject>(block->begin(), block->end())));
        }
        // 999 exists nowhere and 1000 is visible to both logins. 1001 and 1007 exist but are
        // hidden from the restricted one, for which the look-up must come back empty.
        for (const ComputerID id : {ComputerID{999}, ComputerID{1000}, ComputerID{1001}, ComputerID{1007}})
            EXPECT_EQ(Pairs(*context.FindComputers(id)),
                      kept(*computers, [&](const ComputerObject& each) { return each.key == id; }))
                << "computer " << id;
        const auto patchels = context.GetAllPatchels();
        // Two IDs are put in by hand to try the look-up with numbers that are not taken from the
        // walk.
        std::set<std::int32_t> objectIDs = {999, -1};
        for (const PatchelObject& each : *patchels) objectIDs.insert(each.key.ID);
        // Makes sure that the loop below covers real Patchels; with only the two hand-picked IDs
        // it could compare empty lists throughout.
        EXPECT_TRUE(objectIDs.count(50) && objectIDs.count(51));
        for (const std::int32_t id : objectIDs)
            EXPECT_EQ(Pairs(*context.FindPatchels(id)),
                      kept(*patchels, [&](const PatchelObject& each) { return each.key.ID == id; }))
                << "object ID " << id;
        const auto actions = context.GetAllActions();
        // Runs from 9 to 13, one ID before the fixture's actions and one after them.
        for (ActionID id = kFirstAction - 1; id <= kFirstAction + kActions; ++id)
            EXPECT_EQ(Pairs(*context.FindActions(id)),
                      kept(*actions, [&](const ActionObject& each) { return each.key == id; }))
                << "action " << id;
        std::size_t relevantPairs = 0;
        // Database 9 has no session. GetRelevantPatchels must answer it with an empty list, as
        // IsRelevant answers false for each Patchel there. The computers run from 999 to 1008, one
        // beyond each end of the real ones.
        for (const std::uint32_t database : {0u, 1u, 9u})
            for (ComputerID id = 999; id <= 1008; ++id) {
                const ComputerObject computer(database, id);
                const auto relevant = Pairs(*context.GetRelevantPatchels(computer));
                EXPECT_EQ(relevant, kept(*patchels,
                                         [&](const PatchelObject& each) { return context.IsRelevant(each, computer); }))
                    << "computer " << id << " of database " << database;
                // Counted so that the comparison above cannot pass merely because both sides are
                // empty.
                relevantPairs += relevant.size();
            }
        // Patchel 51 is relevant on 1000 and 1001 and not on 1002: two computers in two databases
        // make 4, and with only 1000 visible it is 1 in each, so 2.
        EXPECT_EQ(relevantPairs, restricted ? 2U : 4U) << "Patchel 51 on 1000 (and 1001) in both databases";
        // The walks over computers, Patchels and actions are kept in handles for the whole pass;
        // the lists of the single look-ups were temporaries and are already released.
        EXPECT_EQ(web.GetLiveHolderCount(), 3U) << "the three lists the walks made";
    }
}

// A login restricted to one computer sees no other computer through any
// operation.
TEST_F(InspectorContextTest, RestrictedLoginSeesOnlyItsComputers) {
    std::unique_ptr<WebReportsDataContext> data = MakeDataContext("key-restricted", true);
    WebReportsInspectorContext web(data.get());
    DatastoreInspectorContext& context = web;
    const std::set<ComputerID> allowed = {1000};
    // Checks each computer of a list against the allowed set. An empty list passes, so the places
    // where 1000 must appear are checked with exact lists instead.
    const auto onlyAllowed = [&](const std::list<ComputerObject>& computers, const char* what) {
        for (const ComputerObject& computer : computers)
            EXPECT_TRUE(allowed.count(computer.key)) << what << " shows computer " << computer.key;
    };

    EXPECT_EQ(Pairs(*context.GetAllComputers()),
              (std::vector<std::pair<std::uint32_t, ComputerID>>{{0, 1000}, {1, 1000}}));
    // Computer 1001 exists but is hidden, and it gets the same answer as one that does not exist.
    EXPECT_THROW(context.MakeComputerObject(0, 1001), NoSuchObject);
    const RetrievedPropertyID nameProperty = Session(0).FindRetrievedPropertyID("Computer Name");
    // A hidden computer's result is null and not an exception. The next check shows that the
    // property itself does have a result for the computer the login may see.
    EXPECT_TRUE(context.GetPropertyResult(PropertyObject(0, nameProperty), ComputerObject(0, 1001), 3)->IsNull());
    EXPECT_FALSE(context.GetPropertyResult(PropertyObject(0, nameProperty), ComputerObject(0, 1000), 3)->IsNull());
    EXPECT_EQ(Pairs(*context.GetPropertyReportingComputers(PropertyObject(0, nameProperty))),
              (std::vector<std::pair<std::uint32_t, ComputerID>>{{0, 1000}}));

    const PatchelResultTimeStore& store = Session(0).GetPatchelResultTimeStore();
    // Goes through every Patchel that has results in the store of session 0, so that the hidden
    // computers are tried wherever they really have data.
    for (std::size_t column = 0; column < store.GetColumnCount(); ++column) {
        const PatchelResultColumn& times = store.GetColumn(static_cast<PatchelResultTimeStore::ColumnNumber>(column));
        const VNTPatchelID patchel = times.GetPatchel();
        onlyAllowed(*context.GetResultComputers(PatchelObject(0, patchel)), "a Patchel's results");
        onlyAllowed(*context.GetApplicableComputers(PatchelObject(0, patchel)), "a Patchel's applicable computers");
        // Only hidden computers are tried here. Even where the store says relevant, the login must
        // get false, and the time must throw as if there were no result.
        for (const StoredPatchelResult& time : times.GetResults())
            if (const ComputerID computer = store.GetComputerOfIndex(time.GetComputerIndex());
                !allowed.count(computer)) {
                EXPECT_FALSE(context.IsRelevant(PatchelObject(0, patchel), ComputerObject(0, computer)));
                EXPECT_THROW(context.GetLastBecameRelevant(PatchelObject(0, patchel), ComputerObject(0, computer)),
                             NoSuchObject);
            }
    }
    for (ActionID id = kFirstAction; id < kFirstAction + kActions; ++id) {
        const ActionObject action(0, id);
        onlyAllowed(*context.GetActionReportingComputers(action), "an action's reporting computers");
        // Computer 1001 is hidden, so it must look as if it had no result; the question is
        // answered with false and the request for the record throws.
        EXPECT_FALSE(context.HasActionResult(action, ComputerObject(0, 1001)));
        EXPECT_THROW(context.GetActionResult(action, ComputerObject(0, 1001)), NoSuchObject);
    }
    {
        const auto sites = context.GetAllSites();
        // Lists reached through sites and groups are further ways to a computer, so they are held
        // to the same allowed set.
        for (const SiteObject& site : *sites)
            onlyAllowed(*context.GetSiteSubscribedComputers(site), "a site's subscribed computers");
        const auto groups = context.GetAllComputerGroups();
        for (const PatchelObject& group : *groups)
            onlyAllowed(*context.GetComputerGroupMembers(group), "a group's members");
    }
    // The handles of the last block have ended, and the lists passed to onlyAllowed were
    // temporaries, so nothing is held any more.
    EXPECT_EQ(web.GetLiveHolderCount(), 0U);
}

}  // namespace
