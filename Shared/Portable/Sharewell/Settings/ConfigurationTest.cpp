/*
 * Checks that settings put straight into the store come back through the configuration classes,
 * and that what the classes write lands under the expected key with the expected type and bytes.
 * Put, Get and Delete reach the store without those classes, so a mistake made alike in their
 * reading and writing would still show. The cases go from the layout of scopes 0 to 3, through
 * missing or mistyped data and 64-bit numbers, to writes that fail. The objects cache their value,
 * so a test calls Reread or builds a new object to see a later change in the store.
 */
#include "Sharewell/Settings/Configuration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Sharewell/SettingsStore/SettingsStore.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace {

using namespace std::string_literals;

class SharewellSettingsTest : public ::testing::Test {
protected:
    // Creates the key path when it is missing, so a test needs no setup of its own. The ASSERT
    // macros return from this helper alone: a failure is recorded, but the calling test goes on.
    static void Put(const SettingsKey* root, const std::string& path, const std::string& name, std::uint32_t type,
                    const std::string& data) {
        std::unique_ptr<SettingsKey> key;
        ASSERT_EQ(root->Create(path, SettingsAccess::All, key), SettingsResult::Success);
        ASSERT_EQ(key->SetValue(name, type, ConstData(data)), SettingsResult::Success);
    }

    // Answers a default-constructed SettingsValue when the key cannot be opened; the result of the
    // query is not reported either.
    static SettingsValue Get(const SettingsKey* root, const std::string& path, const std::string& name) {
        SettingsValue value;
        std::unique_ptr<SettingsKey> key;
        if (root->Open(path, SettingsAccess::Read, key) == SettingsResult::Success) key->QueryValue(name, value);
        return value;
    }

    // The && keeps key from being dereferenced when the open failed. False also covers a value
    // that was not there to delete.
    static bool Delete(const SettingsKey* root, const std::string& path, const std::string& name) {
        std::unique_ptr<SettingsKey> key;
        return root->Open(path, SettingsAccess::All, key) == SettingsResult::Success &&
               key->DeleteValue(name) == SettingsResult::Success;
    }

    // Pointers to the shared root objects, so that a test can compare them by address with the
    // root that Locate answers.
    static constexpr const SettingsKey* kCurrentUser = &SettingsKey::currentUser;
    static constexpr const SettingsKey* kLocalMachine = &SettingsKey::localMachine;

    TemporaryInstallationRoot root_;
};

// Where each scope keeps a setting, checked by writing through the store
// and reading through the configuration classes, and the other way round.
TEST_F(SharewellSettingsTest, TheFourScopes) {
    // Scopes 0 and 1 share one path and differ in the root. Scopes 2 and 3 fold section,
    // subsection and name into a single key name, with one leading underscore for 2 and two for 3,
    // and keep the data in a value called "value".
    const struct {
        int scope;
        const SettingsKey* root;
        const char* keyPath;
        const char* valueName;
    } scopes[] = {
        {0, kCurrentUser, "Software\\Vantrel\\Veroridira Dezovu\\GatherService", "InboxLocation"},
        {1, kLocalMachine, "Software\\Vantrel\\Veroridira Dezovu\\GatherService", "InboxLocation"},
        {2, kLocalMachine,
         "Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client\\_Veroridira Dezovu_GatherService_InboxLocation",
         "value"},
        {3, kLocalMachine,
         "Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client\\__Veroridira Dezovu_GatherService_InboxLocation",
         "value"},
    };
    for (const auto& s : scopes) {
        // Built anew for each scope, within the lifetime of the fixture's root_.
        TemporaryInstallationRoot fresh;
        ConfigurationLocation location;
        ASSERT_TRUE(ConfigurationImplementation::Locate(s.scope, "Veroridira Dezovu", "GatherService", "InboxLocation",
                                                        location));
        EXPECT_EQ(location.root, s.root);
        EXPECT_EQ(location.keyPath, s.keyPath);
        EXPECT_EQ(location.valueName, s.valueName);

        // The s suffix keeps the trailing NUL, so 11 bytes are stored for the 10 characters of the
        // path.
        Put(s.root, s.keyPath, s.valueName, SettingsType::String, "/srv/inbox\0"s);
        ConfigurationString text(s.scope, "Veroridira Dezovu", "GatherService", "InboxLocation", "default");
        EXPECT_STREQ(text.GetValue(), "/srv/inbox") << s.scope;

        ASSERT_TRUE(WriteConfigurationString(s.scope, "Veroridira Dezovu", "GatherService", "InboxLocation", "/new"));
        // Read from the store itself, because a ConfigurationString would show neither the type
        // nor the exact length.
        const SettingsValue written = Get(s.root, s.keyPath, s.valueName);
        EXPECT_EQ(written.type, SettingsType::String);
        EXPECT_EQ(written.data, "/new");  // no terminating NUL

        // Numbers: a DWORD in scopes 0 and 1, decimal text in 2 and 3.
        if (s.scope < 2) Put(s.root, s.keyPath, "Port", SettingsType::Number, "\x50\0\0\0"s);
        // In scopes 2 and 3 the setting's name is part of the key path, so Port lies in another
        // key than InboxLocation and has to be located separately.
        ConfigurationLocation portLocation;
        ConfigurationImplementation::Locate(s.scope, "Veroridira Dezovu", "GatherService", "Port", portLocation);
        if (s.scope >= 2) Put(s.root, portLocation.keyPath, "value", SettingsType::String, "80");
        // Both stored forms mean 80: the bytes 50 00 00 00 are 0x50 with the least significant
        // byte first, and the text is "80". The default of 1 differs, so a read that found nothing
        // would show.
        ConfigurationNumber port(s.scope, "Veroridira Dezovu", "GatherService", "Port", 1);
        EXPECT_EQ(port.GetValue(), 80u) << s.scope;
    }
    // The scope numbers just outside 0 to 3 are refused on both sides.
    ConfigurationLocation location;
    EXPECT_FALSE(ConfigurationImplementation::Locate(4, "a", "b", "c", location));
    EXPECT_FALSE(ConfigurationImplementation::Locate(-1, "a", "b", "c", location));
}

TEST_F(SharewellSettingsTest, MissingOrUnusableValuesKeepTheDefault) {
    ConfigurationString missing(1, "S", "T", "absent", "fallback");
    EXPECT_STREQ(missing.GetValue(), "fallback");
    // A null default keeps "no value" apart from an empty text: GetValue answers null, while
    // GetText still gives a usable string.
    ConfigurationString none(1, "S", "T", "absent", nullptr);
    EXPECT_EQ(none.GetValue(), nullptr);
    EXPECT_STREQ(none.GetText(), "");
    EXPECT_FALSE(none.HasValue());

    Put(kLocalMachine, "Software\\Vantrel\\S\\T", "empty", SettingsType::String, "");
    Put(kLocalMachine, "Software\\Vantrel\\S\\T", "number", SettingsType::Number, "\x07\0\0\0"s);
    // With a null default, a setting taken for missing would answer null here instead of "".
    ConfigurationString empty(1, "S", "T", "empty", nullptr);
    EXPECT_STREQ(empty.GetValue(), "");  // an empty text is a value
    ConfigurationString mistyped(1, "S", "T", "number", "fallback");
    EXPECT_STREQ(mistyped.GetValue(), "fallback");

    // Numbers of scope 2 must be decimal numerals of 32 bits.
    const struct {
        // A std::string rather than a C string, so that the entry with a trailing NUL keeps it.
        std::string text;
        // 9 is the default passed below and so marks a refused numeral. 4294967295 is the largest
        // 32-bit number; 4294967296 is one too many and gives 9.
        std::uint32_t expected;
    } numerals[] = {
        {"42", 42},    {"4294967295", 4294967295u},
        {"42\0"s, 42}, {"4294967296", 9},
        {" 42", 9},    {"42 ", 9},
        {"-1", 9},     {"+1", 9},
        {"0x10", 9},   {"", 9},
    };
    for (const auto& n : numerals) {
        Put(kLocalMachine, "Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client\\_S_T_n", "value",
            SettingsType::String, n.text);
        // The same key is overwritten in each round; a new object is built because the constructor
        // does the reading.
        EXPECT_EQ(ConfigurationNumber(2, "S", "T", "n", 9).GetValue(), n.expected) << n.text;
    }
    // A DWORD of another size, or a text, in scope 1 keeps the default.
    Put(kLocalMachine, "Software\\Vantrel\\S\\T", "short", SettingsType::Number, "\x07\0"s);
    // Two bytes do not make a DWORD, even though the type is right.
    EXPECT_EQ(ConfigurationNumber(1, "S", "T", "short", 9).GetValue(), 9u);
    Put(kLocalMachine, "Software\\Vantrel\\S\\T", "text", SettingsType::String, "5");
    EXPECT_EQ(ConfigurationNumber(1, "S", "T", "text", 9).GetValue(), 9u);
    // The value "number" exists in scope 1 and holds 7, but scope 4 has no location to read from,
    // so 9 stays.
    EXPECT_EQ(ConfigurationNumber(4, "S", "T", "number", 9).GetValue(), 9u);
}

TEST_F(SharewellSettingsTest, SixtyFourBitNumbers) {
    // Scopes 0 and 1: only an 8-byte SettingsType::Binary, least significant byte first.
    Put(kCurrentUser, "Software\\Vantrel\\Relay\\Agent", "ComputerID", SettingsType::Binary,
        "\x01\x02\x03\x04\x05\x06\x07\x88"s);
    // The last byte, 0x88, becomes the most significant one. Its top bit is set, so the expected
    // number is negative.
    EXPECT_EQ(ConfigurationNumber64(0, "Relay", "Agent", "ComputerID", 5).GetValue(),
              static_cast<std::int64_t>(0x8807060504030201ULL));
    Put(kLocalMachine, "Software\\Vantrel\\Relay\\Agent", "AsDword", SettingsType::Number, "\x01\0\0\0"s);
    // A DWORD of 1 is not widened to 64 bits; the default of 5 stays.
    EXPECT_EQ(ConfigurationNumber64(1, "Relay", "Agent", "AsDword", 5).GetValue(), 5);
    Put(kLocalMachine, "Software\\Vantrel\\Relay\\Agent", "Short", SettingsType::Binary, "\x01\0\0\0"s);
    EXPECT_EQ(ConfigurationNumber64(1, "Relay", "Agent", "Short", 5).GetValue(), 5);

    // Scope 2: decimal text, beyond 32 bits too; a non-numeral keeps the value.
    const char* key = "Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client\\_Relay_Agent_Sequence";
    Put(kLocalMachine, key, "value", SettingsType::String, "4294967296");
    ConfigurationNumber64 sequence(2, "Relay", "Agent", "Sequence", 5);
    EXPECT_EQ(sequence.GetValue(), 4294967296LL);
    Put(kLocalMachine, key, "value", SettingsType::String, "many");
    // The failed read leaves the number last read, 4294967296, and does not go back to the default
    // of 5.
    sequence.Reread();
    EXPECT_EQ(sequence.GetValue(), 4294967296LL);

    // Writing back: 8 bytes in scope 1, decimal text in scope 2, refused in scope 3.
    ConfigurationNumber64 id(1, "Relay", "Agent", "NewID", 0);
    id.Write(0x0102030405060708LL);
    EXPECT_EQ(id.GetValue(), 0x0102030405060708LL);
    const SettingsValue stored = Get(kLocalMachine, "Software\\Vantrel\\Relay\\Agent", "NewID");
    EXPECT_EQ(stored.type, SettingsType::Binary);
    // The number 0x0102030405060708 is stored with its lowest byte, 08, first.
    EXPECT_EQ(stored.data, "\x08\x07\x06\x05\x04\x03\x02\x01"s);
    sequence.Write(12345678901LL);
    EXPECT_EQ(Get(kLocalMachine, key, "value").data, "12345678901");
    // A new object with default 0 proves that the number comes from the store and not from the
    // cache of sequence.
    EXPECT_EQ(ConfigurationNumber64(2, "Relay", "Agent", "Sequence", 0).GetValue(), 12345678901LL);
    // A negative value is written as the unsigned numeral of its bits and reads back.
    sequence.Write(-2);
    // -2 has the same 64 bits as 2^64 - 2, which is 18446744073709551614.
    EXPECT_EQ(Get(kLocalMachine, key, "value").data, "18446744073709551614");
    EXPECT_EQ(ConfigurationNumber64(2, "Relay", "Agent", "Sequence", 0).GetValue(), -2);
    // The scope 3 key has two leading underscores, so the Sequence stored in scope 2 is not found
    // and the default of 7 stays.
    ConfigurationNumber64 scope3(3, "Relay", "Agent", "Sequence", 7);
    EXPECT_THROW(scope3.Write(8), ConfigurationNumberWriteError);
    EXPECT_EQ(scope3.GetValue(), 7);
}

TEST_F(SharewellSettingsTest, WritesCreateKeysAndUpdateTheObject) {
    // A scope-1 text whose key does not exist yet.
    ConfigurationString epoch(1, "Veroridira Dezovu", "Relay", "ActionSiteEpoch", "old");
    // Write answers the object's own copy of the text, so the result can be checked in the same
    // expression.
    EXPECT_STREQ(epoch.Write("2024"), "2024");
    EXPECT_STREQ(epoch.GetValue(), "2024");
    EXPECT_EQ(Get(kLocalMachine, "Software\\Vantrel\\Veroridira Dezovu\\Relay", "ActionSiteEpoch").data, "2024");

    ConfigurationNumber number(0, "Admin", "Window", "Width", 640);
    number.Set(800);
    EXPECT_EQ(number.GetValue(), 800u);
    // 800 is 0x320, stored as the four bytes 20 03 00 00.
    EXPECT_EQ(Get(kCurrentUser, "Software\\Vantrel\\Admin\\Window", "Width").data, "\x20\x03\0\0"s);
    ConfigurationNumber serverID(2, "Admin", "Server", "ThisServerID", 0);
    serverID.Set(7);
    EXPECT_EQ(
        Get(kLocalMachine, "Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client\\_Admin_Server_ThisServerID", "value")
            .data,
        "7");
    ConfigurationNumber scope3(3, "Admin", "Server", "X", 1);
    EXPECT_THROW(scope3.Set(2), ConfigurationNumberWriteError);
    EXPECT_EQ(scope3.GetValue(), 1u);
    // Scope 3 takes texts but refuses numbers, as the failing number writes around this line show.
    EXPECT_TRUE(WriteConfigurationString(3, "Admin", "Server", "X", "scope 3 texts are written"));
    EXPECT_FALSE(WriteConfigurationString(4, "Admin", "Server", "X", "no such scope"));
    EXPECT_FALSE(WriteConfigurationNumber(3, "Admin", "Server", "X", 1));

    ConfigurationString badScope(4, "a", "b", "c", "kept");
    EXPECT_THROW(badScope.Write("x"), ConfigurationStringWriteError);
    EXPECT_STREQ(badScope.GetValue(), "kept");

    // Reread picks up a change and keeps the value when the setting vanishes.
    WriteConfigurationString(1, "Veroridira Dezovu", "Relay", "ActionSiteEpoch", "2025");
    // The change above bypassed this object, which holds "2024" until it is told to read again.
    epoch.Reread();
    EXPECT_STREQ(epoch.GetValue(), "2025");
    ASSERT_TRUE(Delete(kLocalMachine, "Software\\Vantrel\\Veroridira Dezovu\\Relay", "ActionSiteEpoch"));
    epoch.Reread();
    EXPECT_STREQ(epoch.GetValue(), "2025");
}

TEST_F(SharewellSettingsTest, AStoreThatCannotBeWrittenRaisesTheWriteErrors) {
    // The store's folder is taken by a file, so no hive can be opened.
    std::filesystem::create_directories(root_.Path() + "/var");
    // The temporary stream is closed at the end of the statement, so the file is in place before
    // the store is first used.
    std::ofstream(root_.Path() + "/var/registry") << "not a folder";
    ConfigurationString text(1, "S", "T", "name", "default");
    EXPECT_STREQ(text.GetValue(), "default");
    EXPECT_THROW(text.Write("x"), ConfigurationStringWriteError);
    // A write that throws leaves the cached text as it was.
    EXPECT_STREQ(text.GetValue(), "default");
    ConfigurationNumber64 number(1, "S", "T", "n", 3);
    EXPECT_THROW(number.Write(4), ConfigurationNumberWriteError);
    EXPECT_EQ(number.GetValue(), 3);
}

}  // namespace
