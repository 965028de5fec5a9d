#include "Store/Action/ActionStore.h"

#include <gtest/gtest.h>

#include "Database/Schema/SchemaTestSupport.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Time/TimeTestSupport.h"
#include "Sharewell/XML/SimpleXMLParserPL.h"
#include "Sharewell/XML/XMLWriter.h"
#include "Store/Action/ActionStoreSection.h"

namespace {

DatabaseObject MakeActionObject(std::uint32_t id, const std::vector<std::pair<std::string, std::string>>& fields,
                                unsigned contentType = 7, std::int32_t parent = 0) {
    DatabaseObject object;
    object.Sitename = "ActionSite";
    object.ID = id;
    object.ContentType = static_cast<std::uint8_t>(contentType);
    object.ParentID = parent;
    object.Name = "Action " + std::to_string(id);
    object.CreationTime = At(2026, 3, 1, 10, 0, 0);
    for (const auto& [name, contents] : fields) object.AddField(name, name == "Relevance" ? 1 : 0, contents);
    return object;
}

ActionStoreContext MakeContext(StoreSignal* results = nullptr) {
    ActionStoreContext context;
    context.sites.hasSiteWithURL = [](ConstData url) { return url.view() == "http://site"; };
    context.sites.getSiteIDWithURL = [](ConstData) { return SiteID(3); };
    context.resultsChanged = results;
    return context;
}

struct SignalRecord {
    std::vector<std::pair<ActionIDSet, ActionIDSet>> changes;
    int openCounts = 0;
};

void Watch(ActionStore& store, SignalRecord& record) {
    store.GetActionsChangedSignal().connect([&record](const ActionIDSet& added, const ActionIDSet& deleted) {
        record.changes.push_back({added, deleted});
    });
    store.GetOpenActionCountsChangedSignal().connect([&record] { ++record.openCounts; });
}

// The settings values that the settings element carries: it leaves out the
// user groups unless users of groups count, the message's deadline unless a
// message is shown, and the post-action deadline when nothing follows.
ActionSettingsValues CarriedValues(const ActionSettings& settings) {
    ActionSettingsValues values = settings.Values();
    const ActionSettings defaults(values.BaseTime);
    if (values.ActiveUserType != ActiveUserType::UsersOfGroups) values.UIGroupConstraints.clear();
    if (!values.PreActionShowUI) {
        values.DeadlineInterval = defaults.GetDeadlineInterval();
        values.DeadlineBehavior = defaults.GetDeadlineBehavior();
    }
    if (values.PostActionBehavior == PostActionBehavior::Nothing) {
        values.PostActionDeadlineBehavior = defaults.GetPostActionDeadlineBehavior();
        values.PostActionDeadlineInterval = defaults.GetPostActionDeadlineInterval();
    }
    return values;
}

std::string WriteSection(const ActionStore& store) {
    std::string out;
    StringReceiver receiver(out);
    XMLWriter writer(receiver, 2);
    RecordingStatusUpdater status;
    WriteActionStore(store, writer, status);
    writer.Finish();
    return out;
}

void ReadSection(ActionStore& store, const std::string& text) {
    RecordingStatusUpdater status;
    ActionStoreXMLHandler handler(store, status);
    SimpleXMLParserPL parser(handler);
    parser.Parse(text);
}

}  // namespace

TEST(ActionStore, EmptyRefreshStoresTheSequenceOnly) {
    ActionStore store(MakeContext());
    SignalRecord record;
    Watch(store, record);
    store.ProcessActionRefresh({}, {}, {}, 42);
    EXPECT_EQ(store.GetSequenceNumber(), 42u);
    EXPECT_TRUE(record.changes.empty());
    EXPECT_EQ(record.openCounts, 0);
}

TEST(ActionStore, MergeFilesActionsByPatchelAndGroup) {
    ActionStore store(MakeContext());
    SignalRecord record;
    Watch(store, record);
    SingleActionMap singles;
    singles.emplace(10,
                    SingleAction(MakeActionObject(10, {{"SourcePatchelId", "77"}, {"SourceSiteURL", "http://site"}})));
    singles.emplace(11, SingleAction(MakeActionObject(11, {{"IsMultipleActionGroupMember", "Yes"}}, 7, 50)));
    MultipleActionGroupMap groups;  // group 50 not yet in the store
    store.ProcessActionRefresh({99}, singles, groups, 7);

    EXPECT_EQ(store.GetAllActionIDs(), (ActionIDSet{10, 11}));
    EXPECT_EQ(store.GetTopLevelActionIDs(), (ActionIDSet{10}));
    EXPECT_EQ(store.GetActionsOfPatchel(VNTPatchelID{3, 77}), (ActionIDSet{10}));
    EXPECT_EQ(store.GetGroupMembers(50), (ActionIDSet{11}));
    EXPECT_EQ(store.GetActionsOfPatchel(VNTPatchelID{-1, -1}), (ActionIDSet{50}));
    ASSERT_EQ(record.changes.size(), 1u);
    EXPECT_EQ(record.changes[0].first, (ActionIDSet{10, 11}));
    EXPECT_EQ(record.changes[0].second, (ActionIDSet{99}));
    EXPECT_EQ(record.openCounts, 1);

    singles.clear();
    store.ProcessActionRefresh({10}, singles, groups, 8);
    EXPECT_FALSE(store.HasAction(10));
    EXPECT_TRUE(store.GetActionsOfPatchel(VNTPatchelID{3, 77}).empty());
    EXPECT_THROW(store.GetAction(10), NoSuchActionID);
}

TEST(ActionStore, ResultsSignalIsConnectedOnceAndFollowsTheOption) {
    StoreSignal results;
    ActionStore store(MakeContext(&results), ActionStoreOptions{true});
    SignalRecord record;
    Watch(store, record);
    store.ProcessActionRefresh({}, {}, {}, 1);
    store.ProcessActionRefresh({}, {}, {}, 2);
    results();
    EXPECT_EQ(record.openCounts, 1);
    EXPECT_EQ(results.num_slots(), 1u);
}

TEST(ActionStore, OpenActionCountsAreCachedUntilTheNextChange) {
    ActionStore store(MakeContext());
    int computed = 0;
    auto compute = [&] {
        ++computed;
        return std::uint32_t(4);
    };
    EXPECT_EQ(store.GetOpenActionCount(VNTPatchelID{1, 2}, compute), 4u);
    EXPECT_EQ(store.GetOpenActionCount(VNTPatchelID{1, 2}, compute), 4u);
    EXPECT_EQ(computed, 1);
    store.SendOpenActionCountsChangedSignal();
    EXPECT_EQ(store.GetOpenActionCountCacheSize(), 0u);
}

TEST(ActionStoreSection, EmptyStoreWritesNothing) {
    ActionStore store(MakeContext());
    EXPECT_EQ(WriteSection(store), "");
    ActionStore loaded(MakeContext());
    ReadSection(loaded, "<Root/>");
    EXPECT_EQ(loaded.GetSequenceNumber(), 0u);
}

TEST(ActionStoreSection, StoreRoundTripsAndFileSignaturesAreNotTrusted) {
    ActionStore store(MakeContext());
    SingleActionMap singles;
    singles.emplace(10, SingleAction(MakeActionObject(10, {{"Relevance", "exists file \"caf\xc3\xa9\""},
                                                           {"ActionParameter", "\"a\"=\"<b>\""},
                                                           {"SelectedComputerList", "\"|1|2|\""},
                                                           {"EndTime", "1800000000"},
                                                           {"MessageTimeoutDelay", "3600"},
                                                           {"StartEndMiddleActions", "4,5"},
                                                           {"DateRange", "03/09/2026-04/10/2027"},
                                                           {"ExpirationTime", "1900000000"},
                                                           {"ManagementRightsPaths", "/p"},
                                                           {"Issuer", "Jo"}})));
    singles.at(10).SetSignatureVerified(true);
    singles.emplace(11, SingleAction(MakeActionObject(11, {}, 7, 1)));
    MultipleActionGroupMap groups;
    groups.emplace(50, MultipleActionGroup(MakeActionObject(50, {{"IsUrgent", "Yes"}}, 8)));
    store.ProcessActionRefresh({}, singles, groups, 1234);

    const std::string text = WriteSection(store);
    ActionStore loaded(MakeContext());
    ReadSection(loaded, text);
    EXPECT_EQ(loaded.GetSequenceNumber(), 1234u);
    EXPECT_EQ(loaded.GetAllActionIDs(), store.GetAllActionIDs());
    EXPECT_EQ(loaded.GetUnverifiedActionIDs(), (ActionIDSet{10, 11, 50}));

    const SingleAction& before = store.GetSingleActions().at(10);
    const SingleAction& after = loaded.GetSingleActions().at(10);
    EXPECT_FALSE(after.IsSignatureVerified());
    EXPECT_EQ(after.GetRelevance(), before.GetRelevance());
    EXPECT_EQ(after.GetParameters(), before.GetParameters());
    EXPECT_EQ(after.GetStartEndMiddleActions(), before.GetStartEndMiddleActions());
    EXPECT_EQ(after.GetDateRange(), before.GetDateRange());
    EXPECT_TRUE(after.GetExpirationTime()->Equals(*before.GetExpirationTime()));
    EXPECT_EQ(after.GetManagementRights(), before.GetManagementRights());
    EXPECT_EQ(after.GetTargetingFields().GetComputerIDs(), before.GetTargetingFields().GetComputerIDs());
    EXPECT_EQ(after.GetSMIMEFields().GetIssuer(), "Jo");
    ASSERT_NE(after.GetSettings(), nullptr);
    EXPECT_EQ(CarriedValues(*after.GetSettings()), CarriedValues(*before.GetSettings()));
    EXPECT_EQ(loaded.GetSingleActions().at(11).GetStopTime(), store.GetSingleActions().at(11).GetStopTime());
    EXPECT_TRUE(loaded.GetMultipleActionGroups().at(50).IsUrgent());
}

TEST(ActionStoreSection, OlderFilesAndRepeatedRecords) {
    ActionStore loaded(MakeContext());
    ReadSection(loaded,
                "<ActionStore SequenceNumber=\"5\" TotalRecordCount=\"3\">"
                "<SingleAction><ac><aid>7</aid><aname>first</aname></ac><isea>true</isea></SingleAction>"
                "<SingleAction><ac><aid>7</aid><aname>second</aname></ac></SingleAction>"
                "<SingleAction><ac><aid>8</aid><set><PostActionBehavior Behavior=\"Nothing\"/></set>"
                "<postActionPostponementInterval>PT1H</postActionPostponementInterval>"
                "<svf>true</svf></ac><imagm>1</imagm></SingleAction>"
                "</ActionStore>");
    const Action& first = loaded.GetAction(7);
    EXPECT_EQ(first.GetName(), "first");
    EXPECT_EQ(first.GetKind(), ActionKind::GroupStart);
    const Action& eight = loaded.GetAction(8);
    EXPECT_EQ(eight.GetKind(), ActionKind::GroupMember);
    EXPECT_FALSE(eight.IsSignatureVerified());
    ASSERT_NE(eight.GetSettings(), nullptr);
    EXPECT_EQ(eight.GetSettings()->GetPostActionPostponementInterval(), std::optional<IntervalChoice>(8));
    EXPECT_FALSE(eight.GetSettings()->GetPreActionTimeoutInterval().has_value());
    EXPECT_EQ(loaded.GetAction(7).GetSettings(), nullptr);
}

TEST(ActionStoreSection, BadNumbersFailTheRead) {
    ActionStore loaded(MakeContext());
    EXPECT_THROW(ReadSection(loaded, "<ActionStore SequenceNumber=\"x\" TotalRecordCount=\"1\"/>"), NotANumeral);
    EXPECT_THROW(ReadSection(loaded,
                             "<ActionStore SequenceNumber=\"1\" TotalRecordCount=\"1\">"
                             "<SingleAction><ac><aid>4294967296</aid></ac></SingleAction></ActionStore>"),
                 NumeralTooLarge);
}
