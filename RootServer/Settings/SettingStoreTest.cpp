#include "RootServer/Settings/WindowsSettingStore.h"

#include <gtest/gtest.h>

#include <set>

#include "RootServer/Settings/SettingsTestHelpers.h"

namespace {

using namespace SettingsTesting;
using namespace std::string_literals;
using WindowsPlatform::WindowsSettingIterator;
using WindowsPlatform::WindowsSettingStore;

class SettingStoreTest : public ::testing::Test {
protected:
    TemporaryInstallationRoot root_;
    WindowsSettingStore store_{HKEY_LOCAL_MACHINE, kStorePath};
};

// What one setting key holds, as the store sees it.
TEST_F(SettingStoreTest, SettingStatesByWhatTheKeyHolds) {
    const Instant date = Day(5);
    const std::string dateText = DateText(date);
    const std::string none = "<none>";
    const struct {
        const char* name;
        bool hasKey;
        std::string value;  // none: no "value"
        std::uint32_t valueType;
        std::string date;  // none: no "effective date"
        bool exists;
        bool deleted;
        std::string expectedValue;
        bool dated;
    } cases[] = {
        {"NoKey", false, none, REG_SZ, none, false, false, "", false},
        {"EmptyKey", true, none, REG_SZ, none, false, false, "", false},
        {"ValueOnly", true, "text", REG_SZ, none, true, false, "text", false},
        {"Dated", true, "text", REG_SZ, dateText, true, false, "text", true},
        {"Tombstone", true, none, REG_SZ, dateText, true, true, "", true},
        {"EmptyValue", true, "", REG_SZ, none, true, false, "", false},
        {"TrailingNul", true, "text\0"s, REG_SZ, none, true, false, "text", false},
        {"LongText", true, std::string(100000, 'x'), REG_SZ, none, true, false, std::string(100000, 'x'), false},
        {"DwordValue", true, "\x01\0\0\0"s, REG_DWORD, none, false, false, "", false},
        {"DwordTombstone", true, "\x01\0\0\0"s, REG_DWORD, dateText, true, true, "", true},
        {"DateWithoutZone", true, "text", REG_SZ, "Tue, 01 Dec 2026 00:00:05", true, false, "text", false},
        {"DateNotATime", true, "text", REG_SZ, "yesterday", true, false, "text", false},
    };
    for (const auto& c : cases) {
        const std::string path = SettingPath(c.name);
        if (c.hasKey) MakeKey(path);
        if (c.value != none) Put(path, "value", c.valueType, c.value);
        if (c.date != none) Put(path, "effective date", REG_SZ, c.date);

        WindowsSettingIterator setting = store_.FindSetting("Client", c.name);
        EXPECT_EQ(!setting.AtEnd(), c.exists) << c.name;
        WindowsSettingIterator again = store_.OpenSetting("Client", c.name);
        EXPECT_EQ(again->Exists(), c.exists) << c.name;
        EXPECT_EQ(again->IsDeleted(), c.deleted) << c.name;
        EXPECT_EQ(again->GetValue().ToString(), c.expectedValue) << c.name;
        EXPECT_EQ(again->GetEffectiveDate(), c.dated ? date : RegImpSetting::kNoDate) << c.name;
        EXPECT_EQ(again->GetName().ToString(), c.name);
    }
}

TEST_F(SettingStoreTest, DatedWritesYieldToALaterStoredDate) {
    bool newer = true;
    ASSERT_TRUE(store_.SetValue("Client", "_VNTGather_Log_FileSizeLimit", "100", Day(10), &newer));
    EXPECT_FALSE(newer);
    const std::string path = SettingPath("_VNTGather_Log_FileSizeLimit");
    EXPECT_EQ(Get(path, "value").data, "100");  // no NUL
    EXPECT_EQ(Get(path, "value").type, REG_SZ);
    Instant stored;
    ASSERT_TRUE(ParseEffectiveDate(Get(path, "effective date").data, stored));
    EXPECT_EQ(stored, Day(10));

    const struct {
        std::int64_t seconds;
        const char* value;
        bool written;
        const char* expected;
    } writes[] = {
        {9, "older", false, "100"},  // an earlier date is refused
        {10, "same", true, "same"},  // an equal one is not
        {20, "newer", true, "newer"},
        {15, "between", false, "newer"},
    };
    for (const auto& w : writes) {
        newer = !w.written;
        EXPECT_EQ(store_.SetValue("Client", "_VNTGather_Log_FileSizeLimit", w.value, Day(w.seconds), &newer), w.written)
            << w.value;
        EXPECT_EQ(newer, !w.written) << w.value;
        EXPECT_EQ(Get(path, "value").data, w.expected) << w.value;
    }
    // A null flag is allowed.
    EXPECT_FALSE(store_.SetValue("Client", "_VNTGather_Log_FileSizeLimit", "x", Day(1), nullptr));

    // Undated writes land whatever the date, and keep it.
    ASSERT_TRUE(store_.SetValueOnly("Client", "_VNTGather_Log_FileSizeLimit", "undated"));
    WindowsSettingIterator setting = store_.FindSetting("Client", "_VNTGather_Log_FileSizeLimit");
    EXPECT_EQ(setting->GetValue().ToString(), "undated");
    EXPECT_EQ(setting->GetEffectiveDate(), Day(20));
    ASSERT_TRUE(store_.SetEffectiveDate("Client", "_VNTGather_Log_FileSizeLimit", Day(3)));
    EXPECT_TRUE(store_.SetValue("Client", "_VNTGather_Log_FileSizeLimit", "now older", Day(4), nullptr));

    // SetValueOnly of a setting that has no key makes it, without a date.
    ASSERT_TRUE(store_.SetValueOnly("Client", "Fresh", "v"));
    EXPECT_EQ(Get(SettingPath("Fresh"), "effective date").type, REG_NONE);
    EXPECT_EQ(store_.FindSetting("Client", "Fresh")->GetValue().ToString(), "v");
}

TEST_F(SettingStoreTest, DeletionsLeaveDatedTombstones) {
    // A setting that never existed gets a key holding only the date.
    bool newer = true;
    ASSERT_TRUE(store_.DeleteSetting("Client", "Never", Day(7), &newer, false));
    EXPECT_FALSE(newer);
    EXPECT_TRUE(KeyExists(SettingPath("Never")));
    EXPECT_EQ(Get(SettingPath("Never"), "value").type, REG_NONE);
    WindowsSettingIterator tombstone = store_.FindSetting("Client", "Never");
    ASSERT_FALSE(tombstone.AtEnd());
    EXPECT_TRUE(tombstone->IsDeleted());
    EXPECT_EQ(tombstone->GetEffectiveDate(), Day(7));

    // A deletion older than the stored value changes nothing but answers true.
    ASSERT_TRUE(store_.SetValue("Client", "Kept", "v", Day(50), nullptr));
    EXPECT_TRUE(store_.DeleteSetting("Client", "Kept", Day(40), &newer, false));
    EXPECT_TRUE(newer);
    EXPECT_EQ(Get(SettingPath("Kept"), "value").data, "v");

    // A newer one removes the value; a later write brings it back, an earlier one does not.
    EXPECT_TRUE(store_.DeleteSetting("Client", "Kept", Day(60), &newer, false));
    EXPECT_FALSE(newer);
    EXPECT_TRUE(store_.FindSetting("Client", "Kept")->IsDeleted());
    EXPECT_FALSE(store_.SetValue("Client", "Kept", "stale", Day(55), &newer));
    EXPECT_TRUE(newer);
    EXPECT_TRUE(store_.SetValue("Client", "Kept", "back", Day(61), &newer));
    EXPECT_FALSE(store_.FindSetting("Client", "Kept")->IsDeleted());

    // Forced: value and date go, the key stays bare (absent, not deleted).
    EXPECT_TRUE(store_.DeleteSetting("Client", "Kept", Day(0), &newer, true));
    EXPECT_TRUE(KeyExists(SettingPath("Kept")));
    EXPECT_TRUE(store_.FindSetting("Client", "Kept").AtEnd());
    // After that, any dated write lands.
    EXPECT_TRUE(store_.SetValue("Client", "Kept", "again", Day(1), nullptr));
}

TEST_F(SettingStoreTest, SectionWalkVisitsEverySettingKeyTombstonesIncluded) {
    store_.SetValue("Client", "_A", "1", Day(1), nullptr);
    store_.SetValue("Client", "_B", "2", Day(2), nullptr);
    store_.DeleteSetting("Client", "_C", Day(3), nullptr, false);
    MakeKey(SettingPath("_D"));  // holds nothing: visited, does not exist
    store_.SetValue("Other", "_E", "5", Day(5), nullptr);

    std::set<std::string> present;
    std::set<std::string> deleted;
    std::set<std::string> visited;
    std::uint32_t index = 0;
    for (WindowsSettingIterator walk = store_.OpenSection("Client"); !walk.AtEnd(); walk->Next()) {
        const std::string name = walk->GetName().ToString();
        visited.insert(name);
        EXPECT_EQ(walk->GetIndex(), ++index);
        EXPECT_FALSE(walk->IsSingle());
        if (walk->IsDeleted())
            deleted.insert(name);
        else if (walk->Exists())
            present.insert(name + "=" + walk->GetValue().ToString());
    }
    EXPECT_EQ(visited, (std::set<std::string>{"_A", "_B", "_C", "_D"}));
    EXPECT_EQ(present, (std::set<std::string>{"_A=1", "_B=2"}));
    EXPECT_EQ(deleted, (std::set<std::string>{"_C"}));

    EXPECT_TRUE(store_.OpenSection("Missing").AtEnd());

    // A clone stands on the same setting with its cached state, and walks on alone.
    WindowsSettingIterator walk = store_.OpenSection("Client");
    EXPECT_EQ(walk->GetValue().ToString(), "1");
    WindowsSettingIterator copy = walk;
    EXPECT_EQ(copy->GetName().ToString(), "_A");
    EXPECT_EQ(copy->GetSetting()->GetValueState(), RegImpSetting::PartState::Loaded);
    copy->Next();
    EXPECT_EQ(copy->GetName().ToString(), "_B");
    EXPECT_EQ(walk->GetName().ToString(), "_A");
    EXPECT_EQ(std::string(walk->GetSectionPath()), std::string(kStorePath) + "\\Client");
}

TEST_F(SettingStoreTest, ClearingDatesAndDeletingEverySetting) {
    store_.SetValue("Client", "_A", "1", Day(1), nullptr);
    store_.DeleteSetting("Client", "_B", Day(2), nullptr, false);
    store_.SetValue("Other", "_C", "3", Day(3), nullptr);

    ASSERT_TRUE(store_.ClearEffectiveDates("Client"));
    EXPECT_EQ(Get(SettingPath("_A"), "effective date").type, REG_NONE);
    EXPECT_EQ(Get(SettingPath("_A"), "value").data, "1");
    EXPECT_TRUE(store_.FindSetting("Client", "_B").AtEnd());  // the tombstone is now a bare key
    EXPECT_EQ(store_.FindSetting("Other", "_C")->GetEffectiveDate(), Day(3));
    // With its date gone the value yields to any dated write.
    EXPECT_TRUE(store_.SetValue("Client", "_A", "new", Day(0), nullptr));

    ASSERT_TRUE(store_.ClearAllEffectiveDates());
    EXPECT_EQ(store_.FindSetting("Other", "_C")->GetEffectiveDate(), RegImpSetting::kNoDate);

    ASSERT_TRUE(store_.DeleteAllSettings());
    EXPECT_TRUE(store_.FindSetting("Client", "_A").AtEnd());
    EXPECT_TRUE(store_.FindSetting("Other", "_C").AtEnd());
    EXPECT_TRUE(KeyExists(SettingPath("_A")));  // keys are never removed

    // Nothing to walk.
    WindowsSettingStore elsewhere(HKEY_LOCAL_MACHINE, "Software\\Vantrel\\Nowhere");
    EXPECT_FALSE(elsewhere.ClearAllEffectiveDates());
    EXPECT_FALSE(elsewhere.DeleteAllSettings());
    EXPECT_TRUE(elsewhere.ClearEffectiveDates("Client"));
}

TEST_F(SettingStoreTest, FlushesNeedTheKey) {
    EXPECT_FALSE(store_.Flush());
    EXPECT_FALSE(store_.FlushSection("Client"));
    store_.SetValue("Client", "_A", "1", Day(1), nullptr);
    EXPECT_TRUE(store_.Flush());
    EXPECT_TRUE(store_.FlushSection("Client"));
    EXPECT_TRUE(store_.FlushSetting("Client", "_A"));
    EXPECT_FALSE(store_.FlushSetting("Client", "_Missing"));
}

TEST_F(SettingStoreTest, DatesAreWrittenAtTheLocalOffsetAndReadAtAnyOffset) {
    store_.SetValue("Client", "_A", "1", Day(30), nullptr);
    const std::string text = Get(SettingPath("_A"), "effective date").data;
    EXPECT_NE(text.find(" 2026 "), std::string::npos) << text;
    EXPECT_TRUE(text.back() >= '0' && text.back() <= '9') << text;  // ends in the +hhmm offset
    // The same instant written at another offset compares equal.
    Put(SettingPath("_A"), "effective date", REG_SZ, "Mon, 30 Nov 2026 19:00:30 -0500");
    EXPECT_EQ(store_.FindSetting("Client", "_A")->GetEffectiveDate(), Day(30));
}

}  // namespace
