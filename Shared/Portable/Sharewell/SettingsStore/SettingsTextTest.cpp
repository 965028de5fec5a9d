#include "Sharewell/SettingsStore/SettingsText.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace {

using namespace std::string_literals;

class SettingsStoreTextTest : public ::testing::Test {
protected:
    std::string Export(const SettingsKey& key) {
        std::ostringstream out;
        EXPECT_EQ(ExportSettings(key, out), SettingsResult::Success);
        return out.str();
    }

    std::uint32_t Import(const std::string& text, std::string* errorOut = nullptr) {
        std::istringstream in(text);
        std::string error;
        const std::uint32_t result = ImportSettings(in, error);
        if (errorOut) *errorOut = error;
        return result;
    }

    SettingsValue Value(const std::string& path, const std::string& name) {
        SettingsValue value;
        std::unique_ptr<SettingsKey> key;
        if (SettingsKey::localMachine.Open(path, SettingsAccess::Read, key) == 0) key->QueryValue(name, value);
        return value;
    }

    TemporaryInstallationRoot root_;
};

TEST_F(SettingsStoreTextTest, ExportThenImportIntoAnEmptyStoreGivesTheSameStore) {
    std::unique_ptr<SettingsKey> key;
    ASSERT_EQ(SettingsKey::localMachine.Create("Software\\Vantrel\\Round", SettingsAccess::All, key), 0u);
    const struct {
        const char* name;
        std::uint32_t type;
        std::string data;
    } values[] = {
        {"", SettingsType::String, "default"},
        {"quote\"back\\slash", SettingsType::String, "tab\there\r\nline \"q\" \\ \x7f \xe9\0"s},
        {"empty", SettingsType::String, ""},
        {"number", SettingsType::Number, "\x2a\0\0\0"s},
        {"odd number", SettingsType::Number, "\x01\x02"s},
        {"wide", SettingsType::Number64, "\xff\xff\xff\xff\x01\0\0\0"s},
        {"blob", SettingsType::Binary, "\0\x80\xff"s},
        {"no bytes", SettingsType::Binary, ""},
        {"list", SettingsType::MultiString, "a\0b c\0\0"s},
        {"custom", 0x4001u, "xyz"},
    };
    for (const auto& v : values) ASSERT_EQ(key->SetValue(v.name, v.type, v.data), 0u) << v.name;
    std::unique_ptr<SettingsKey> sub;
    ASSERT_EQ(key->Create("Empty Sub\\Deeper", SettingsAccess::All, sub), 0u);
    ASSERT_EQ(sub->SetValue("deep", SettingsType::String, "x"), 0u);

    std::unique_ptr<SettingsKey> top;
    ASSERT_EQ(SettingsKey::localMachine.Open("Software", SettingsAccess::Read, top), 0u);
    const std::string text = Export(*top);
    EXPECT_EQ(text.rfind("VNTREG 1\n\n[HKEY_LOCAL_MACHINE\\Software]\n", 0), 0u) << text;
    EXPECT_NE(text.find("\"number\"=dword:0000002a\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"wide\"=qword:00000001ffffffff\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"blob\"=hex:00,80,ff\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"odd number\"=hex(4):01,02\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"custom\"=hex(4001):78,79,7a\n"), std::string::npos) << text;
    EXPECT_NE(text.find("@=\"default\"\n"), std::string::npos) << text;

    TemporaryInstallationRoot other;
    std::string error;
    ASSERT_EQ(Import(text, &error), 0u) << error;
    for (const auto& v : values) {
        const SettingsValue value = Value("Software\\Vantrel\\Round", v.name);
        EXPECT_EQ(value.type, v.type) << v.name;
        EXPECT_EQ(value.data, v.data) << v.name;
    }
    EXPECT_EQ(Value("Software\\Vantrel\\Round\\Empty Sub\\Deeper", "deep").data, "x");
    ASSERT_EQ(SettingsKey::localMachine.Open("Software", SettingsAccess::Read, top), 0u);
    EXPECT_EQ(Export(*top), text);
}

TEST_F(SettingsStoreTextTest, ImportCreatesDeletesAndContinuesLines) {
    ASSERT_EQ(Import("VNTREG 1\r\n"
                     "; a comment\r\n"
                     "[HKLM\\Software\\A\\Old]\r\n"
                     "\"x\"=\"1\"\r\n"
                     "[HKEY_CURRENT_USER\\Software\\U]\r\n"
                     "\"user\"=dword:7\r\n"
                     "[HKLM\\Software\\A]\r\n"
                     "\"gone\"=\"soon\"\r\n"
                     "\"long\"=hex:01,02,\\\r\n"
                     "   03,04\r\n"),
              0u);
    EXPECT_EQ(Value("Software\\A", "long").data, "\x01\x02\x03\x04");
    std::unique_ptr<SettingsKey> user;
    ASSERT_EQ(SettingsKey::currentUser.Open("Software\\U", SettingsAccess::Read, user), 0u);
    SettingsValue value;
    ASSERT_EQ(user->QueryValue("user", value), 0u);
    EXPECT_EQ(value.data, "\x07\0\0\0"s);

    ASSERT_EQ(Import("VNTREG 1\n[-HKLM\\Software\\A\\Old]\n[-HKLM\\Software\\Never]\n[HKLM\\Software\\A]\n"
                     "\"gone\"=-\n\"never there\"=-\n"),
              0u);
    std::unique_ptr<SettingsKey> key;
    EXPECT_EQ(SettingsKey::localMachine.Open("Software\\A\\Old", SettingsAccess::Read, key), SettingsResult::NotFound);
    ASSERT_EQ(SettingsKey::localMachine.Open("Software\\A", SettingsAccess::Read, key), 0u);
    EXPECT_EQ(key->QueryValue("gone", value), SettingsResult::NotFound);
    EXPECT_EQ(key->QueryValue("long", value), 0u);
}

TEST_F(SettingsStoreTextTest, MalformedTextIsRefusedWithItsLineNumber) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "line 0: the text must start with \"VNTREG 1\""},
        {"REGEDIT4\n", "line 1: the text must start with \"VNTREG 1\""},
        {"VNTREG 1\n\"v\"=\"x\"\n", "line 2: a value before any key"},
        {"VNTREG 1\n[HKLM\\A\n", "line 2: a key line must end with \"]\""},
        {"VNTREG 1\n[HKEY_USERS\\A]\n", "line 2: unknown hive in \"HKEY_USERS\\A\""},
        {"VNTREG 1\n[-HKLM]\n", "line 2: a whole hive cannot be deleted"},
        {"VNTREG 1\n[HKLM\\A]\n\"v\"=dword:123456789\n", "line 3: dword needs 1 to 8 hexadecimal digits"},
        {"VNTREG 1\n[HKLM\\A]\n\"v\"=hex:1,2\n",
         "line 3: hex bytes must be two hexadecimal digits each, separated by commas"},
        {"VNTREG 1\n[HKLM\\A]\n\"v\"=\"open\n", "line 3: unterminated quoted text"},
        {"VNTREG 1\n[HKLM\\A]\n\"v\"=\"a\\qb\"\n", "line 3: unknown escape \\q"},
        {"VNTREG 1\n[HKLM\\A]\n\"v\" \"x\"\n", "line 3: expected \"=\" after the value name"},
        {"VNTREG 1\n[HKLM\\A]\nv=\"x\"\n", "line 3: expected a key in [...] or a value \"name\"=..."},
        {"VNTREG 1\n[HKLM\\A]\n\"v\"=string:x\n", "line 3: unknown value data"},
        {"VNTREG 1\n[HKLM\\A]\n\"v\"=\"x\" trailing\n", "line 3: text after the closing quote"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Import(c.text, &error), SettingsResult::InvalidParameter) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
