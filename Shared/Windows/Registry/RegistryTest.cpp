#include "Windows/Registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Sharewell/SystemError/Error.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Windows/Registry/RegistryKeyInternal.h"
#include "Windows/Registry/RegistryValuesInternal.h"

namespace {

using namespace std::string_literals;

constexpr const char* kKey = "Software\\Vantrel\\RegistryTest";

class WindowsRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kKey)); }

    void Put(const std::string& name, std::uint32_t type, const std::string& data, const char* path = kKey) {
        RegistryKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS);
        ASSERT_EQ(key->SetValue(name, type, data), 0u);
    }

    SettingsValue Get(const std::string& name, const char* path = kKey) {
        SettingsValue value;
        RegistryKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, path, KEY_READ);
        EXPECT_EQ(key->QueryValue(name, value), 0u) << name;
        return value;
    }

    TemporaryInstallationRoot root_;
};

TEST_F(WindowsRegistryTest, ReadRegistryStringFollowsItsBufferRules) {
    const struct {
        std::string data;
        std::uint32_t bufferSize;
        bool read;
        std::uint32_t size;  // reported when read
        std::string text;    // buffer contents up to the NUL
    } cases[] = {
        {"abc", 1024, true, 3, "abc"},
        {"abc\0"s, 1024, true, 4, "abc"},
        {"", 1024, true, 0, ""},
        {std::string(1023, 'x'), 1024, true, 1023, std::string(1023, 'x')},
        {std::string(1022, 'x') + '\0', 1024, true, 1023, std::string(1022, 'x')},
        {std::string(1024, 'x'), 1024, false, 0, ""},  // does not fit: false, not truncated
        {std::string(1023, 'x') + '\0', 1024, false, 0, ""},
        {"abcd", 5, true, 4, "abcd"},
        {"abcde", 5, false, 0, ""},
        {"a", 0, false, 0, ""},
    };
    for (const auto& c : cases) {
        Put("text", REG_SZ, c.data);
        std::string buffer(c.bufferSize + 1, '#');
        std::uint32_t size = c.bufferSize;
        EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kKey, "text", buffer.data(), size), c.read)
            << c.data.size() << " in " << c.bufferSize;
        if (c.read) {
            EXPECT_EQ(size, c.size);
            EXPECT_EQ(std::string(buffer.c_str()), c.text);
        } else {
            EXPECT_EQ(size, c.bufferSize);
            EXPECT_EQ(buffer, std::string(c.bufferSize + 1, '#'));  // untouched
        }
    }
    StringPL text;
    Put("text", REG_SZ, "via StringPL\0"s);
    ASSERT_TRUE(ReadRegistryString(HKEY_LOCAL_MACHINE, kKey, "text", text));
    EXPECT_EQ(text, "via StringPL");

    char buffer[16];
    std::uint32_t size = sizeof buffer;
    Put("number", REG_DWORD, "\x01\0\0\0"s);
    Put("expand", REG_EXPAND_SZ, "x");
    EXPECT_FALSE(ReadRegistryString(HKEY_LOCAL_MACHINE, kKey, "number", buffer, size));
    EXPECT_FALSE(ReadRegistryString(HKEY_LOCAL_MACHINE, kKey, "expand", buffer, size));
    EXPECT_FALSE(ReadRegistryString(HKEY_LOCAL_MACHINE, kKey, "absent", buffer, size));
    EXPECT_FALSE(ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\Absent", "text", buffer, size));
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, kKey, "text", buffer, size));
}

TEST_F(WindowsRegistryTest, NumbersAreFourByteDwords) {
    Put("n", REG_DWORD, "\x78\x56\x34\x12"s);
    Put("short", REG_DWORD, "\x01\x02"s);
    Put("binary", REG_BINARY, "\x01\x02\x03\x04"s);
    Put("empty", REG_DWORD, "");
    std::uint32_t value = 7;
    ASSERT_TRUE(ReadRegistryNumber(HKEY_LOCAL_MACHINE, kKey, "n", value));
    EXPECT_EQ(value, 0x12345678u);
    for (const char* name : {"short", "binary", "empty", "absent"}) {
        value = 7;
        EXPECT_FALSE(ReadRegistryNumber(HKEY_LOCAL_MACHINE, kKey, name, value)) << name;
        EXPECT_EQ(value, 7u);
        EXPECT_EQ(ReadRegistryNumberOr(HKEY_LOCAL_MACHINE, kKey, name, 99), 99u) << name;
    }
    EXPECT_EQ(ReadRegistryNumberOr(HKEY_LOCAL_MACHINE, kKey, "n", 99), 0x12345678u);
    EXPECT_EQ(ReadRegistryNumberOr(HKEY_LOCAL_MACHINE, "Software\\Absent", "n", 99), 99u);

    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kKey, "written", 4000000000u, true));
    EXPECT_EQ(Get("written").type, REG_DWORD);
    EXPECT_EQ(Get("written").data, "\x00\x28\x6b\xee"s);
    EXPECT_FALSE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, "Software\\Absent", "n", 1));
}

TEST_F(WindowsRegistryTest, ReadRegistryTextRaisesByCase) {
    Put("plain", REG_SZ, "abc");
    Put("terminated", REG_SZ, "abc\0"s);
    Put("twice", REG_SZ, "abc\0\0"s);
    Put("only nul", REG_SZ, "\0"s);
    Put("empty", REG_SZ, "");
    Put("number", REG_DWORD, "\x01\0\0\0"s);
    RegistryKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, kKey, KEY_READ);
    EXPECT_EQ(ReadRegistryText(key, "plain"), "abc");
    EXPECT_EQ(ReadRegistryText(key, "terminated"), "abc");
    EXPECT_EQ(ReadRegistryText(key, "twice"), "abc\0"s);
    EXPECT_EQ(ReadRegistryText(key, "only nul"), "");
    EXPECT_THROW(ReadRegistryText(key, "empty"), Windows::RegistryValueIsEmpty);
    EXPECT_THROW(ReadRegistryText(key, "number"), WrongRegistryType);
    try {
        ReadRegistryText(key, "absent");
        ADD_FAILURE() << "no exception";
    } catch (const Windows::Error& error) {
        EXPECT_EQ(error.GetCode(), 2u);
    }

    const struct {
        const char* name;
        std::string expected;
    } orCases[] = {
        {"plain", "abc"},     {"terminated", "abc"}, {"only nul", ""},
        {"empty", "default"}, {"number", "default"}, {"absent", "default"},
    };
    for (const auto& c : orCases)
        EXPECT_EQ(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kKey, c.name, "default"), c.expected) << c.name;
    EXPECT_EQ(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, "Software\\Absent", "plain", "default"), "default");

    // A key deleted under an open holder raises the registry's code.
    ASSERT_TRUE(DeleteRegistrySubKey(HKEY_LOCAL_MACHINE, "Software\\Vantrel", "RegistryTest"));
    try {
        ReadRegistryText(key, "plain");
        ADD_FAILURE() << "no exception";
    } catch (const Windows::Error& error) {
        EXPECT_EQ(error.GetCode(), 1018u);
    }
}

TEST_F(WindowsRegistryTest, WriteRegistryStringStoresNoNulAndNeverCreatesTheKey) {
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kKey, "text", "hello"));
    const SettingsValue value = Get("text");
    EXPECT_EQ(value.type, REG_SZ);
    EXPECT_EQ(value.data, "hello");  // 5 bytes, no terminator
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kKey, "empty", ""));
    EXPECT_EQ(Get("empty").data.size(), 0u);

    EXPECT_FALSE(WriteRegistryString(HKEY_LOCAL_MACHINE, "Software\\Vantrel\\Missing", "text", "x"));
    RegistryKey missing;
    EXPECT_EQ(TryOpenRegistryKey(HKEY_LOCAL_MACHINE, "Software\\Vantrel\\Missing", KEY_READ, missing),
              SettingsResult::NotFound);
    EXPECT_FALSE(missing);
}

TEST_F(WindowsRegistryTest, KeysAreCreatedEnumeratedAndDeleted) {
    const char* databases = "Software\\Vantrel\\RegistryTest\\RemoteDatabases";
    EXPECT_FALSE(CreateRegistrySubKey(HKEY_LOCAL_MACHINE, databases, "First"));  // parent missing
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, databases));
    ASSERT_TRUE(CreateRegistrySubKey(HKEY_LOCAL_MACHINE, databases, "Second"));
    ASSERT_TRUE(CreateRegistrySubkey(HKEY_LOCAL_MACHINE, databases, "first"));
    ASSERT_TRUE(CreateRegistrySubKey(HKEY_LOCAL_MACHINE, databases, "First"));  // opens the existing one

    ListPL<StringPL> names;
    names.Append("kept");
    EnumerateRegistrySubKeys(databases, names);
    ASSERT_EQ(names.GetCount(), 3u);
    names.Rewind();
    EXPECT_EQ(names.Next(), "kept");
    EXPECT_EQ(names.Next(), "first");
    EXPECT_EQ(names.Next(), "Second");
    EnumerateRegistrySubkeys("Software\\Absent", names);
    EXPECT_EQ(names.GetCount(), 3u);

    RegistryKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, databases, KEY_READ);
    RegistrySubkeyEntry entry;
    ASSERT_TRUE(EnumerateRegistrySubkey(key, 1, entry));
    EXPECT_EQ(entry.name, "Second");
    EXPECT_GT(entry.lastWriteTime, 0u);
    EXPECT_FALSE(EnumerateRegistrySubkey(key, 2, entry));
    entry.name = "stale";
    try {
        RegistrySubkeyAt(entry, key, 2);
        ADD_FAILURE() << "no exception";
    } catch (const Windows::Error& error) {
        EXPECT_EQ(error.GetCode(), 259u);
        EXPECT_EQ(entry.name, "");
    }

    Put("v", REG_SZ, "x", databases);
    EXPECT_TRUE(DeleteRegistryValue(HKEY_LOCAL_MACHINE, databases, "V"));
    EXPECT_FALSE(DeleteRegistryValue(HKEY_LOCAL_MACHINE, databases, "v"));  // absent
    EXPECT_FALSE(DeleteRegistryValue(HKEY_LOCAL_MACHINE, "Software\\Absent", "v"));

    ASSERT_TRUE(
        CreateRegistryKey(HKEY_LOCAL_MACHINE, "Software\\Vantrel\\RegistryTest\\RemoteDatabases\\First\\Inner"));
    EXPECT_FALSE(DeleteRegistrySubKey(HKEY_LOCAL_MACHINE, databases, "First"));  // has a subkey
    EXPECT_TRUE(DeleteRegistrySubkey(HKEY_LOCAL_MACHINE, databases, "Second"));
    EXPECT_FALSE(DeleteRegistrySubKey(HKEY_LOCAL_MACHINE, databases, "Second"));
    EXPECT_FALSE(DeleteRegistrySubKey(HKEY_LOCAL_MACHINE, databases, ""));
}

TEST_F(WindowsRegistryTest, OpenRegistryKeyRaisesTheRegistryCode) {
    try {
        OpenRegistryKey(HKEY_LOCAL_MACHINE, "Software\\Absent", KEY_READ);
        ADD_FAILURE() << "no exception";
    } catch (const Windows::Error& error) {
        EXPECT_EQ(error.GetCode(), 2u);
    }
    // An open key serves as the root of a further path.
    RegistryKey vantrel = OpenRegistryKey(HKEY_LOCAL_MACHINE, "Software\\Vantrel", KEY_READ);
    RegistryKey test = OpenRegistryKey(vantrel, "RegistryTest", KEY_READ);
    EXPECT_TRUE(test);
    // Making a key needs the right to create subkeys on the holder.
    try {
        CreateRegistryKeyWithAccess(vantrel, "Made", KEY_ALL_ACCESS);
        ADD_FAILURE() << "no exception";
    } catch (const Windows::Error& error) {
        EXPECT_EQ(error.GetCode(), 5u);
    }
    bool created = false;
    RegistryKey writable = OpenRegistryKey(HKEY_LOCAL_MACHINE, "Software\\Vantrel", KEY_ALL_ACCESS);
    EXPECT_TRUE(CreateRegistryKeyWithAccess(writable, "Made", KEY_ALL_ACCESS, &created));
    EXPECT_TRUE(created);
    CreateRegistryKeyWithAccess(writable, "made", KEY_ALL_ACCESS, &created);
    EXPECT_FALSE(created);
}

TEST_F(WindowsRegistryTest, EnumerateRegistryStringsTakesTextValuesInNameOrder) {
    const char* path = "Software\\Vantrel\\RegistryTest\\Strings";
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, path));
    Put("Server", REG_SZ, "db1\0"s, path);
    Put("Name", REG_SZ, "first", path);
    Put("Port", REG_DWORD, "\x01\0\0\0"s, path);
    Put("Blob", REG_BINARY, std::string(5000, 'b'), path);  // other types are skipped whatever their size
    Put("User", REG_SZ, "", path);
    std::map<StringPL, StringPL> values;
    ASSERT_TRUE(EnumerateRegistryStrings(HKEY_LOCAL_MACHINE, path, values));
    const std::map<StringPL, StringPL> expected = {{"Name", "first"}, {"Server", "db1"}, {"User", ""}};
    EXPECT_EQ(values, expected);

    // A text too long for the 1024-byte buffer ends the walk there.
    Put("Long", REG_SZ, std::string(1025, 'x'), path);
    Put("Later", REG_SZ, "after", path);
    values.clear();
    ASSERT_TRUE(ReadRegistryStringValues(path, values));
    EXPECT_EQ(values, expected);

    EXPECT_FALSE(EnumerateRegistryStrings(HKEY_LOCAL_MACHINE, "Software\\Absent", values));
}

TEST_F(WindowsRegistryTest, RegistryKeyReaderRaisesForMissingEmptyAndMistypedValues) {
    EXPECT_THROW(RegistryKeyReader(HKEY_LOCAL_MACHINE, "Software\\Absent"), Windows::Error);
    Put("text", REG_SZ, "abc\0"s);
    Put("empty", REG_SZ, "");
    Put("number", REG_DWORD, "\x05\0\0\0"s);
    Put("list", REG_MULTI_SZ, "one\0two\0\0"s);
    RegistryKeyReader reader(HKEY_LOCAL_MACHINE, kKey);
    EXPECT_EQ(reader.ReadString("text"), "abc");
    EXPECT_EQ(reader.ReadNumber("number"), 5u);
    EXPECT_EQ(reader.ReadStringList("list"), (std::vector<std::string>{"one", "two"}));
    EXPECT_THROW(reader.ReadString("absent"), RegistryValueIsEmpty);
    EXPECT_THROW(reader.ReadString("empty"), RegistryValueIsEmpty);
    EXPECT_THROW(reader.ReadString("number"), WrongRegistryType);
    EXPECT_THROW(reader.ReadNumber("text"), WrongRegistryType);
    EXPECT_THROW(reader.ReadStringList("text"), Windows::WrongRegistryType);
    EXPECT_EQ(reader.ReadStringOr("number", "fallback"), "fallback");
    EXPECT_EQ(reader.ReadNumberOr("absent", 42), 42u);
    EXPECT_EQ(reader.ReadNumberOr("number", 42), 5u);
}

TEST_F(WindowsRegistryTest, ChangeWatchFollowsTheKeyThroughCreationChangeAndDeletion) {
    const char* path = "Software\\Vantrel\\RegistryTest\\Log\\Writer";
    RegistryChangeWatch watch(HKEY_LOCAL_MACHINE, path, false);
    EXPECT_FALSE(watch.Changed());
    // Changes beside the missing key do not count; its creation does.
    Put("unrelated", REG_SZ, "x");
    EXPECT_FALSE(watch.Changed());
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, path));
    EXPECT_TRUE(watch.Changed());
    EXPECT_FALSE(watch.Changed());

    std::thread writer([path] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        WriteRegistryString(HKEY_LOCAL_MACHINE, path, "DebugOut", "/tmp/log.txt");
    });
    EXPECT_TRUE(watch.WaitForChange(std::chrono::seconds(20)));
    writer.join();

    ASSERT_TRUE(DeleteRegistrySubKey(HKEY_LOCAL_MACHINE, "Software\\Vantrel\\RegistryTest\\Log", "Writer"));
    EXPECT_TRUE(watch.Changed());
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, path));
    EXPECT_TRUE(watch.Changed());

    std::thread canceller([&watch] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        watch.Cancel();
    });
    EXPECT_FALSE(watch.WaitForChange(std::chrono::seconds(20)));
    canceller.join();
}

}  // namespace
