#include "RootServer/Settings/ClientSettings.h"

#include <gtest/gtest.h>

#include <optional>

#include "RootServer/Settings/ClientSettingsInternal.h"
#include "RootServer/Settings/SettingsTestHelpers.h"

namespace {

using namespace SettingsTesting;
using namespace std::string_literals;

constexpr const char* kName = "_VNTGather_Download_Limit";

class ClientSettingsTest : public ::testing::Test {
protected:
    TemporaryInstallationRoot root_;
};

struct NumberCase {
    const char* label;
    std::optional<std::string> stored;  // none: no setting
    std::uint32_t minimum;
    std::uint32_t maximum;
    std::uint32_t defaultValue;
    std::uint32_t value;
    bool result;
    std::optional<std::string> written;  // the text afterwards, when repaired
};

TEST_F(ClientSettingsTest, NumbersFallBackClampAndRepair) {
    const std::uint32_t max = 4294967295u;
    const NumberCase cases[] = {
        {"absent", std::nullopt, 0, max, 10485760, 10485760, false, std::nullopt},
        {"empty", "", 0, max, 10485760, 10485760, true, std::nullopt},
        {"spaces only", "   ", 0, max, 10485760, 10485760, true, std::nullopt},
        {"leading spaces", "   42", 0, max, 10485760, 42, true, std::nullopt},
        {"trailing space", "42 ", 0, max, 10485760, 10485760, true, "10485760"},
        {"eleven nines", "99999999999", 0, max, 10485760, max, true, "4294967295"},
        {"largest", "4294967295", 0, max, 7, max, true, std::nullopt},
        {"thirty-one digits", std::string(31, '1'), 0, max, 10485760, 10485760, true, "10485760"},
        {"thirty digits", std::string(30, '1'), 0, max, 10485760, max, true, "4294967295"},
        {"below minimum", "3", 5, 10, 7, 5, true, "5"},
        {"above maximum", "12", 5, 10, 7, 10, true, "10"},
        {"letters", "abc", 5, 10, 2, 5, true, "5"},  // the default raised to the minimum
        {"in range", "7", 5, 10, 6, 7, true, std::nullopt},
        {"sign", "-1", 0, 10, 4, 4, true, "4"},
        {"zero", "0", 0, 10, 4, 0, true, std::nullopt},
        {"leading zeros", "007", 0, 10, 4, 7, true, std::nullopt},
    };
    for (const NumberCase& c : cases) {
        const std::string path = SettingPath(kName);
        ClientSettingStore().DeleteSetting("Client", kName, Day(), nullptr, true);  // start bare
        const Instant date = Day(100);
        if (c.stored) PutClientSetting(kName, *c.stored, &date);
        std::uint32_t value = 12345;
        EXPECT_EQ(GetClientSettingNumber(kName, value, c.minimum, c.maximum, c.defaultValue), c.result) << c.label;
        EXPECT_EQ(value, c.value) << c.label;
        const SettingsValue after = Get(path, "value");
        if (c.written) {
            EXPECT_EQ(after.data, *c.written) << c.label;
        } else if (c.stored) {
            EXPECT_EQ(after.data, *c.stored) << c.label;
        } else {
            EXPECT_EQ(after.type, REG_NONE) << c.label;  // nothing written
        }
        if (c.stored) {  // a repair keeps the effective date
            EXPECT_EQ(Get(path, "effective date").data, DateText(date)) << c.label;
        }
    }
}

TEST_F(ClientSettingsTest, TombstonesReadAsAbsent) {
    ASSERT_TRUE(ClientSettingStore().DeleteSetting("Client", kName, Day(), nullptr, false));
    std::uint32_t value = 0;
    EXPECT_FALSE(GetClientSettingNumber(kName, value, 0, 100, 50));
    EXPECT_EQ(value, 50u);
    EXPECT_EQ(Get(SettingPath(kName), "value").type, REG_NONE);  // not repaired into existence
    bool flag = false;
    EXPECT_FALSE(GetClientSettingBool(kName, flag, true));
    EXPECT_TRUE(flag);
}

TEST_F(ClientSettingsTest, FlagsAreOneOrZero) {
    const struct {
        std::optional<std::string> stored;
        bool defaultValue;
        bool value;
        bool result;
        std::optional<std::string> written;
    } cases[] = {
        {"0", true, false, true, std::nullopt},
        {"1", false, true, true, std::nullopt},
        {"7", true, true, true, "1"},  // clamped to 1
        {"7", false, true, true, "1"},
        {"yes", false, false, true, "0"},  // the default
        {"", true, true, true, std::nullopt},
        {std::nullopt, true, true, false, std::nullopt},
        {std::nullopt, false, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string label = c.stored.value_or("<none>") + (c.defaultValue ? " default true" : " default false");
        ClientSettingStore().DeleteSetting("Client", kName, Day(), nullptr, true);  // start bare
        if (c.stored) PutClientSetting(kName, *c.stored);
        bool value = !c.value;
        EXPECT_EQ(GetClientSettingBool(kName, value, c.defaultValue), c.result) << label;
        EXPECT_EQ(value, c.value) << label;
        if (c.written) {
            EXPECT_EQ(Get(SettingPath(kName), "value").data, *c.written) << label;
        }
    }
}

TEST_F(ClientSettingsTest, TextsMustLeaveOneByteSpare) {
    const struct {
        std::optional<std::string> stored;
        std::size_t size;
        bool copied;
        bool found;
    } cases[] = {
        {std::string(1022, 'a'), 1024, true, true},
        {std::string(1023, 'a'), 1024, false, true},  // would fit, but is refused
        {std::string(1024, 'a'), 1024, false, true},
        {"", 2, true, true},
        {"a", 2, false, true},
        {"a", 1, false, true},
        {"a", 0, false, true},
        {std::nullopt, 1024, false, false},
    };
    for (const auto& c : cases) {
        ClientSettingStore().DeleteSetting("Client", kName, Day(), nullptr, true);  // start bare
        if (c.stored) PutClientSetting(kName, *c.stored);
        std::string buffer(c.size + 1, '#');
        bool found = !c.found;
        EXPECT_EQ(GetClientSettingText(kName, buffer.data(), c.size, found), c.copied) << c.size;
        EXPECT_EQ(found, c.found);
        if (c.copied) {
            EXPECT_EQ(std::string(buffer.c_str()), *c.stored);
        } else {
            EXPECT_EQ(buffer, std::string(c.size + 1, '#'));  // untouched
        }
    }
}

}  // namespace
