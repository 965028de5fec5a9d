#include "RootServer/Settings/ClientSettings.h"

#include <gtest/gtest.h>

#include "RootServer/Settings/ClientSettingsInternal.h"
#include "RootServer/Settings/SettingsTestHelpers.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Clock.h"

namespace {

using namespace SettingsTesting;
using namespace std::string_literals;

constexpr const char* kGatherPath = "Software\\Vantrel\\Veroridira Dezovu\\GatherService";

class SubsectionStoreTest : public ::testing::Test {
protected:
    TemporaryInstallationRoot root_;
};

// ---- The agent-style section "Client" ----

TEST_F(SubsectionStoreTest, ClientSectionReadsByStoredText) {
    const Instant date = Day();
    PutClientSetting("_T_Number", "42");
    PutClientSetting("_T_Big", "4294967296");
    PutClientSetting("_T_Empty", "");
    PutClientSetting("_T_Word", "many");
    PutClientSetting("_T_Spaced", " 42");
    PutClientSetting("_T_Two", "2");
    PutClientSetting("_T_One", "1", &date);
    PutClientSetting("_T_Zero", "0");
    PutClientSetting("_T_Path", "/srv/vnt\0tail"s);
    Put(SettingPath("_T_Gone"), "effective date", REG_SZ, DateText(date));

    const SubsectionStore& client = ClientSubsectionSettings();
    bool found = false;
    EXPECT_EQ(client.GetString("_T_Number", found), "42");
    EXPECT_TRUE(found);
    EXPECT_EQ(client.GetString("_T_Gone", found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(client.GetString("_T_Absent", found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(client.GetString("_T_Empty", found), "");
    EXPECT_TRUE(found);

    // Numbers: digits only; anything else passes the numeral error on.
    const struct {
        const char* name;
        bool found;
        std::uint32_t number;
        const char* error;  // "NotANumeral", "NumeralTooLarge" or null
    } numbers[] = {
        {"_T_Number", true, 42, nullptr},      {"_T_Zero", true, 0, nullptr},
        {"_T_Absent", false, 0, nullptr},      {"_T_Gone", false, 0, nullptr},
        {"_T_Empty", true, 0, "NotANumeral"},  {"_T_Word", true, 0, "NotANumeral"},
        {"_T_Spaced", true, 0, "NotANumeral"}, {"_T_Big", true, 0, "NumeralTooLarge"},
    };
    for (const auto& n : numbers) {
        try {
            EXPECT_EQ(client.GetNumber(n.name, found), n.number) << n.name;
            EXPECT_EQ(found, n.found) << n.name;
            EXPECT_EQ(n.error, nullptr) << n.name;
        } catch (const NotANumeral&) {
            EXPECT_STREQ(n.error, "NotANumeral") << n.name;
        } catch (const NumeralTooLarge&) {
            EXPECT_STREQ(n.error, "NumeralTooLarge") << n.name;
        }
    }
    EXPECT_EQ(client.GetNumber64("_T_Big", found, false), 4294967296ULL);
    EXPECT_TRUE(found);
    EXPECT_EQ(client.GetNumberOr("_T_Absent", 17), 17u);
    EXPECT_EQ(client.GetStringOr("_T_Absent", "fallback"), "fallback");
    EXPECT_EQ(client.GetStringOr("_T_Number", "fallback"), "42");

    // Flags: 1 and 0 only; another number is no flag.
    const struct {
        const char* name;
        bool value;
        bool found;
    } flags[] = {
        {"_T_One", true, true}, {"_T_Zero", false, true}, {"_T_Two", false, false}, {"_T_Absent", false, false}};
    for (const auto& f : flags) {
        EXPECT_EQ(client.GetBool(f.name, found), f.value) << f.name;
        EXPECT_EQ(found, f.found) << f.name;
    }
    EXPECT_THROW(client.GetBool("_T_Word", found), NotANumeral);

    EXPECT_EQ(client.GetLocation("_T_Path", found).str(), "/srv/vnt");
    EXPECT_TRUE(found);
    EXPECT_TRUE(client.GetLocation("_T_Gone", found).IsEmpty());
    EXPECT_FALSE(found);
}

TEST_F(SubsectionStoreTest, ClientSectionWritesAreDatedNowUnlessUndated) {
    const SubsectionStore& client = ClientSubsectionSettings();
    const Instant before = GetCurrentInstant() - TimeInterval::Seconds(1);
    ASSERT_TRUE(client.SetNumber("_T_N", 123));
    ASSERT_TRUE(client.SetNumber64("_T_N64", 18446744073709551615ULL));
    ASSERT_TRUE(client.SetBool("_T_B", true));
    ASSERT_TRUE(client.SetBool("_T_F", false));
    ASSERT_TRUE(client.SetLocation("_T_L", FileLocation("/var/lib/vnt")));
    ASSERT_TRUE(client.SetString("_T_S", "text"));
    const Instant after = GetCurrentInstant() + TimeInterval::Seconds(1);

    const struct {
        const char* name;
        const char* stored;
    } written[] = {{"_T_N", "123"}, {"_T_N64", "18446744073709551615"}, {"_T_B", "1"},
                   {"_T_F", "0"},   {"_T_L", "/var/lib/vnt"},           {"_T_S", "text"}};
    for (const auto& w : written) {
        EXPECT_EQ(Get(SettingPath(w.name), "value").data, w.stored) << w.name;
        Instant date;
        ASSERT_TRUE(ParseEffectiveDate(Get(SettingPath(w.name), "effective date").data, date)) << w.name;
        EXPECT_GE(date, before) << w.name;
        EXPECT_LE(date, after) << w.name;
    }
    bool found = false;
    EXPECT_EQ(client.GetNumber64("_T_N64", found, false), 18446744073709551615ULL);
    EXPECT_TRUE(client.GetBool("_T_B", found));

    // A value dated in the future is not overwritten by a write dated now,
    // but an undated write replaces the text and keeps that date.
    const Instant future = GetCurrentInstant() + TimeInterval::Days(365);
    PutClientSetting("_T_Future", "planned", &future);
    EXPECT_FALSE(client.SetString("_T_Future", "now"));
    EXPECT_EQ(client.GetString("_T_Future", found), "planned");
    EXPECT_TRUE(client.SetStringUndated("_T_Future", "repaired"));
    EXPECT_EQ(client.GetString("_T_Future", found), "repaired");
    EXPECT_EQ(Get(SettingPath("_T_Future"), "effective date").data, DateText(future));

    EXPECT_TRUE(client.Flush());
    EXPECT_TRUE(client.FlushSetting("_T_N"));
    EXPECT_FALSE(client.FlushSetting("_T_Missing"));
    EXPECT_TRUE(client.ClearEffectiveDates());
    EXPECT_EQ(Get(SettingPath("_T_Future"), "effective date").type, REG_NONE);
    EXPECT_TRUE(client.SetString("_T_Future", "now"));
}

// ---- Server subsections ----

TEST_F(SubsectionStoreTest, ServerSubsectionReadsNativeTypes) {
    Put(kGatherPath, "Text", REG_SZ, "hello");
    Put(kGatherPath, "TextWithNul", REG_SZ, "hello\0"s);
    Put(kGatherPath, "Longest", REG_SZ, std::string(16383, 'x'));
    Put(kGatherPath, "TooLong", REG_SZ, std::string(16384, 'x'));
    Put(kGatherPath, "Dword", REG_DWORD, "\x02\0\0\0"s);
    Put(kGatherPath, "Zero", REG_DWORD, "\0\0\0\0"s);
    Put(kGatherPath, "Binary8", REG_BINARY, "\x01\x02\x03\x04\x05\x06\x07\x08"s);
    Put(kGatherPath, "Binary4", REG_BINARY, "\x01\x02\x03\x04"s);
    Put(kGatherPath, "Binary9", REG_BINARY, "\x01\x02\x03\x04\x05\x06\x07\x08\x09"s);

    const SubsectionStore& gather = GatherServiceSettings();
    const struct {
        const char* name;
        bool textFound;
        std::string text;
        bool numberFound;
        std::uint32_t number;
        bool number64Found;        // without a 32-bit fallback
        bool number64FoundWith32;  // with it
        std::uint64_t number64;    // as read with the fallback
    } cases[] = {
        {"Text", true, "hello", false, 0, false, false, 0},
        {"TextWithNul", true, "hello", false, 0, false, false, 0},
        {"Longest", true, std::string(16383, 'x'), false, 0, false, false, 0},
        {"TooLong", false, "", false, 0, false, false, 0},
        {"Dword", false, "", true, 2, false, true, 2},
        {"Zero", false, "", true, 0, false, true, 0},
        {"Binary8", false, "", false, 0, true, true, 0x0807060504030201ULL},
        {"Binary4", false, "", false, 0, false, false, 0},
        {"Binary9", false, "", false, 0, false, false, 0},
        {"Absent", false, "", false, 0, false, false, 0},
    };
    for (const auto& c : cases) {
        bool found = true;
        EXPECT_EQ(gather.GetString(c.name, found), c.text) << c.name;
        EXPECT_EQ(found, c.textFound) << c.name;
        EXPECT_EQ(gather.GetLocation(c.name, found).str(), c.text) << c.name;
        EXPECT_EQ(gather.GetNumber(c.name, found), c.number) << c.name;
        EXPECT_EQ(found, c.numberFound) << c.name;
        EXPECT_EQ(gather.GetBool(c.name, found), c.number != 0) << c.name;  // any non-zero DWORD
        gather.GetNumber64(c.name, found, false);
        EXPECT_EQ(found, c.number64Found) << c.name;
        EXPECT_EQ(gather.GetNumber64(c.name, found, true), c.number64) << c.name;
        EXPECT_EQ(found, c.number64FoundWith32) << c.name;
    }
    EXPECT_EQ(gather.GetNumberOr("Absent", 9), 9u);
    EXPECT_EQ(gather.GetNumberOr("Dword", 9), 2u);
    EXPECT_EQ(gather.GetStringOr("Absent", "d"), "d");
    EXPECT_TRUE(gather.ClearEffectiveDates());
}

TEST_F(SubsectionStoreTest, ServerSubsectionWritesCreateTheKey) {
    const SubsectionStore& prop = PropServerSettings();
    const std::string path = "Software\\Vantrel\\Veroridira Dezovu\\PropServer";
    EXPECT_FALSE(prop.Flush());  // no key yet
    ASSERT_TRUE(prop.SetString("Text", "abc\0def"s));
    ASSERT_TRUE(prop.SetStringUndated("Undated", "u"));
    ASSERT_TRUE(prop.SetNumber("Number", 0x12345678));
    ASSERT_TRUE(prop.SetNumber64("Number64", 0x0102030405060708ULL));
    ASSERT_TRUE(prop.SetBool("Flag", true));
    ASSERT_TRUE(prop.SetLocation("Where", FileLocation("/var/lib")));

    const struct {
        const char* name;
        std::uint32_t type;
        std::string data;
    } stored[] = {
        {"Text", REG_SZ, "abc"},  // up to the first NUL, none added
        {"Undated", REG_SZ, "u"},
        {"Number", REG_DWORD, "\x78\x56\x34\x12"},
        {"Number64", REG_BINARY, "\x08\x07\x06\x05\x04\x03\x02\x01"},
        {"Flag", REG_DWORD, "\x01\0\0\0"s},
        {"Where", REG_SZ, "/var/lib"},
    };
    for (const auto& s : stored) {
        const SettingsValue value = Get(path, s.name);
        EXPECT_EQ(value.type, s.type) << s.name;
        EXPECT_EQ(value.data, s.data) << s.name;
    }
    bool found = false;
    EXPECT_EQ(prop.GetNumber64("Number64", found, false), 0x0102030405060708ULL);
    EXPECT_TRUE(found);
    EXPECT_TRUE(prop.Flush());
    EXPECT_TRUE(prop.FlushSetting("Text"));
    // No dates: every write lands.
    ASSERT_TRUE(prop.SetBool("Flag", false));
    EXPECT_FALSE(prop.GetBool("Flag", found));
    EXPECT_TRUE(found);
}

}  // namespace
