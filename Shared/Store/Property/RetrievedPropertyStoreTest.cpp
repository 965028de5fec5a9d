/*
 * Runs the property store against a real Patchel store filled with hand-built database objects.
 * PropertyObject and AnalysisObject make those objects, and Changes packs them into the map that
 * both stores take as input. The fixture connects nothing but a signal counter, so each test calls
 * the store's slots itself, in the order it needs. Expected IDs read as site, object and property
 * number, with 1 as the last number for a property object.
 */
#include "Store/Property/RetrievedPropertyStore.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Files/TestFolder.h"
#include "Store/Patchel/TestContentStores.h"
#include "Store/Property/ReservedProperties.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A parent of 1 puts the object in the trash, which the store treats as a removal.
DatabaseObject PropertyObject(std::uint32_t id, const std::string& name, const Fields& fields,
                              std::int32_t parent = 0) {
    DatabaseObject object;
    object.SetSiteID(1);
    object.Sitename = "ActionSite";
    object.ID = id;
    object.ContentType = kContentTypeQuestion;
    object.ParentID = parent;
    object.Name = name;
    // Fields go in exactly in the order given; the tests of IsDefault against IsReserved depend on
    // that.
    for (const auto& [field, value] : fields) object.AddField(field, 0, value);
    return object;
}

// With a template among the fields the analysis brings its own property definitions; with only a
// propertyidset it refers to property objects.
DatabaseObject AnalysisObject(std::uint32_t id, const Fields& fields) {
    DatabaseObject object;
    object.SetSiteID(1);
    object.Sitename = "ActionSite";
    object.ID = id;
    object.IsPatchel = true;
    object.Name = "Analysis " + std::to_string(id);
    object.AddField("patchel type", 0, "Analysis");
    for (const auto& [field, value] : fields) object.AddField(field, 1, value);
    return object;
}

// Objects with the same key overwrite each other and the last one stays, so a test that needs two
// versions of an object makes two calls.
DatabaseObjectMap Changes(const std::vector<DatabaseObject>& objects) {
    DatabaseObjectMap map;
    for (const DatabaseObject& object : objects) map.insert_or_assign(GetObjectKey(object), object);
    return map;
}

// Holds a single part whose property number is 2, so a test can tell the number in the header from
// the part's position, which would give 1.
const std::string kTemplate =
    "Content-Type: multipart/related; boundary=\"B\"\r\n\r\n"
    "--B\r\nContent-Type: application/x-vantrel-zazadivi-property\r\nSubject: Users\r\nX-Property-ID: 2\r\n"
    "X-Relevance-Evaluation-Period: 01:00:00\r\nX-Keep-Statistics: TRUE\r\n\r\nnames of users\r\n"
    "--B--\r\n";

// The property store over a Patchel store whose action site holds the
// analyses (the site store stays empty: nothing here reads sites).
class RetrievedPropertyStoreTest : public TestFolder {
protected:
    // The Patchel store must exist before the property store, which keeps a reference to it. The
    // counter is connected last and sees the signals of the test body.
    void SetUp() override {
        TestFolder::SetUp();
        content_ = std::make_unique<TestContentStores>(Location(), Location());
        store_ = std::make_unique<RetrievedPropertyStore>(content_->patchels);
        connection_ = store_->GetChangedSignal().connect([this] { ++signals_; });
    }

    // Members are destroyed from the bottom up: the connection goes before the store whose signal
    // it belongs to, and the store before the content it refers to.
    std::unique_ptr<TestContentStores> content_;
    std::unique_ptr<RetrievedPropertyStore> store_;
    int signals_ = 0;
    ScopedSignalConnection connection_;
};

TEST_F(RetrievedPropertyStoreTest, PropertyObjectsAreReadFieldByField) {
    // The kind depends on a field being there, not on its value: IsReserved counts although it is
    // empty, and IsDefault gains nothing from its x.
    const RetrievedProperty reserved(PropertyObject(10, "Computer Name",
                                                    {{"IsDefault", "x"},
                                                     {"IsReserved", ""},
                                                     {"Question", "computer name"},
                                                     {"KeepStatistics", "yes"},
                                                     {"AnalysisOnly", "Yes"},
                                                     {"ClientSettingName", "_Name"},
                                                     {"Delay", "00:05:00"}}));
    EXPECT_EQ(reserved.GetID(), (RetrievedPropertyID{1, 10, 1}));
    EXPECT_EQ(reserved.GetKind(), PropertyKind::Reserved) << "the later field decides";
    EXPECT_EQ(reserved.GetQuestion(), "computer name");
    EXPECT_FALSE(reserved.KeepsStatistics()) << "only \"Yes\" exactly";
    EXPECT_TRUE(reserved.IsAnalysisOnly());
    EXPECT_TRUE(reserved.HasClientSettingName());
    EXPECT_EQ(reserved.GetClientSettingName(), "_Name");
    EXPECT_EQ(reserved.GetDelay(), TimeInterval::Minutes(5));

    // The same two fields in the opposite order give the opposite kind. With no Delay field the
    // delay stays at the default interval.
    const RetrievedProperty byDefault(PropertyObject(11, "OS", {{"IsReserved", ""}, {"IsDefault", ""}}));
    EXPECT_EQ(byDefault.GetKind(), PropertyKind::Default);
    EXPECT_EQ(byDefault.GetDelay(), TimeInterval());

    const RetrievedProperty empty;
    EXPECT_EQ(empty.GetKind(), PropertyKind::Custom);
    EXPECT_EQ(empty.GetID(), RetrievedPropertyID{});
}

TEST_F(RetrievedPropertyStoreTest, ChangedObjectsAreAddedListedAndRemoved) {
    EXPECT_THROW(store_->GetReservedPropertyID(ReservedPropertyKey::ComputerName), NoSuchRetrievedPropertyID);
    // Three objects in one call give one signal, not three. The analysis-only one is stored and
    // counted but not listed.
    store_->UpdateRetrievedPropertyMap(Changes({
        PropertyObject(10, "Computer Name", {{"IsReserved", ""}, {"Question", "computer name"}}),
        PropertyObject(11, "Hidden", {{"AnalysisOnly", "Yes"}}),
        PropertyObject(12, "Custom", {}),
    }));
    EXPECT_EQ(signals_, 1);
    EXPECT_EQ(store_->GetReservedPropertyID(ReservedPropertyKey::ComputerName), (RetrievedPropertyID{1, 10, 1}));
    EXPECT_TRUE(store_->IsListed({1, 10, 1}));
    EXPECT_FALSE(store_->IsListed({1, 11, 1}));
    EXPECT_TRUE(store_->HasProperty({1, 11, 1}));
    EXPECT_EQ(store_->GetPropertyCount(), 3U);

    // An override question is not a property; no signal.
    store_->UpdateRetrievedPropertyMap(Changes({PropertyObject(13, "Override", {{"IsPropertyOverride", "1"}})}));
    EXPECT_EQ(signals_, 1);
    EXPECT_FALSE(store_->HasProperty({1, 13, 1}));

    // A later analysis-only version keeps its listing; the trash removes.
    store_->UpdateRetrievedPropertyMap(Changes({PropertyObject(12, "Custom", {{"AnalysisOnly", "Yes"}}),
                                                PropertyObject(10, "Computer Name", {{"IsReserved", ""}}, 1)}));
    // A replacement and a removal in the same call again raise the count by just one.
    EXPECT_EQ(signals_, 2);
    EXPECT_TRUE(store_->IsListed({1, 12, 1}));
    EXPECT_FALSE(store_->HasProperty({1, 10, 1}));
    EXPECT_FALSE(store_->IsListed({1, 10, 1}));
    EXPECT_THROW(store_->GetProperty({1, 10, 1}), NoSuchRetrievedPropertyID);
    EXPECT_EQ(store_->GetReservedPropertyID(ReservedPropertyKey::ComputerName), (RetrievedPropertyID{1, 10, 1}))
        << "reserved entries stay";
}

TEST_F(RetrievedPropertyStoreTest, AnalysisPropertiesFollowThePatchelStore) {
    store_->PatchelStoreChanged();
    EXPECT_EQ(signals_, 1) << "fires even without analyses";

    // The property objects go in first, since the rebuild skips references that it cannot find in
    // the store.
    store_->UpdateRetrievedPropertyMap(
        Changes({PropertyObject(10, "First", {{"Question", "q1"}}),
                 PropertyObject(12, "Third", {{"Question", "q3"}, {"Delay", "00:00:30"}})}));
    // Maps the numbers in analysis 41's propertyidset to property IDs; number 2 leads to an object
    // that was never added.
    content_->propertyIndex[1] = RetrievedPropertyID{1, 10, 1};
    content_->propertyIndex[2] = RetrievedPropertyID{1, 11, 1};  // unknown to the store
    content_->propertyIndex[3] = RetrievedPropertyID{1, 12, 1};
    content_->patchels.ProcessActionSiteChanged(
        Changes({AnalysisObject(40, {{"content-id", "Action1"},
                                     {"actiontype", "application/x-vantrel-analysis-template"},
                                     {"actionscript", kTemplate}}),
                 AnalysisObject(41, {{"propertyidset", "1\t2\t3\t"}})}));
    // Processing the analyses above does not reach the property store in this fixture, so the
    // rebuild is started by hand.
    store_->PatchelStoreChanged();

    const RetrievedProperty& users = store_->GetProperty({1, 40, 2});
    EXPECT_TRUE(users.IsAnalysis());
    EXPECT_EQ(users.GetName(), "Users");
    EXPECT_EQ(users.GetQuestion(), "names of users");
    EXPECT_TRUE(users.KeepsStatistics());
    EXPECT_EQ(users.GetDelay(), TimeInterval::Hours(1));
    EXPECT_EQ(users.GetAnalysisID(), (std::pair<std::int32_t, std::int32_t>{1, 40}));
    // The rebuild fills only the property map, so analysis properties are not listed.
    EXPECT_FALSE(store_->IsListed({1, 40, 2}));

    const AnalysisPropertyDefinitions referenced =
        store_->GetAnalysisPropertyDefinitions(content_->patchels.GetPatchel(VNTPatchelID{1, 41}));
    // References 1 and 3 resolve to First and Third, which become properties 1 and 2 of the
    // analysis.
    ASSERT_EQ(referenced.size(), 2U) << "the unknown property takes no number";
    EXPECT_EQ(referenced[0].PropertyID, 1U);
    EXPECT_EQ(referenced[0].Relevance, "q1");
    // First has no Delay field, so the period is present but holds the default interval.
    EXPECT_EQ(referenced[0].EvaluationPeriod, std::optional<TimeInterval>(TimeInterval()));
    EXPECT_EQ(referenced[1].PropertyID, 2U);
    EXPECT_EQ(referenced[1].Name, "Third");
    EXPECT_EQ(referenced[1].EvaluationPeriod, std::optional<TimeInterval>(TimeInterval::Seconds(30)));
    // The rebuild stored the same definitions under analysis 41, so its property 2 carries the
    // question of Third.
    EXPECT_EQ(store_->GetProperty({1, 41, 2}).GetQuestion(), "q3");

    // The analysis goes: its properties go with the next rebuild.
    DatabaseObject trashed = AnalysisObject(40, {});
    trashed.ParentID = 1;
    content_->patchels.ProcessActionSiteChanged(Changes({trashed}));
    store_->PatchelStoreChanged();
    EXPECT_FALSE(store_->HasProperty({1, 40, 2}));
    // Analysis 41 is derived again from its references, and property object 10 is left alone
    // because the rebuild erases analysis entries only.
    EXPECT_TRUE(store_->HasProperty({1, 41, 1}));
    EXPECT_TRUE(store_->HasProperty({1, 10, 1}));
    EXPECT_GT(store_->EstimateMemoryUse(), 0U);
}

}  // namespace
