/*
 * Runs the settings store against real hive files in temporary installation roots and checks
 * names, values, rights, deletion, file placement and sharing between processes. The tests work
 * mainly through SettingsKey, and go to SettingsHiveFile and SettingsHiveLock where the path, the
 * file or the lock itself matters. The fixture's root gives each test an empty store; a test that
 * makes a further TemporaryInstallationRoot sends the predefined roots there from then on. Tests
 * about root's own hive skip themselves under other accounts, and the ones that fork report the
 * child's outcome through its exit status.
 */
#include "Sharewell/SettingsStore/SettingsStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Sharewell/SettingsStore/SettingsHiveFile.h"
#include "Sharewell/SettingsStore/SettingsHiveLock.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace {

using namespace std::string_literals;

// GoogleTest builds a new fixture for each test, so keys left by one test are not seen by the next
// and no test has to clean up.
class SettingsStoreStoreTest : public ::testing::Test {
protected:
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. After a failure
    // the returned pointer is null, so callers that use it depend on the creation having worked.
    std::unique_ptr<SettingsKey> Create(const std::string& path, SettingsHive hive = SettingsHive::LocalMachine) {
        std::unique_ptr<SettingsKey> key;
        EXPECT_EQ(SettingsKey::Root(hive).Create(path, SettingsAccess::All, key), SettingsResult::Success) << path;
        return key;
    }

    // Walks the indexes from 0 until a call does not succeed. The code that ended the walk goes to
    // end, so a caller can tell the normal NoMoreItems from an error that cut the list short.
    std::vector<std::string> SubKeyNames(const SettingsKey& key, std::uint32_t* end = nullptr) {
        std::vector<std::string> names;
        SettingsSubKey entry;
        std::uint32_t result = 0;
        for (std::uint32_t index = 0; (result = key.EnumerateSubKey(index, entry)) == SettingsResult::Success; ++index)
            names.push_back(entry.name);
        if (end) *end = result;
        return names;
    }

    // As a fixture member it outlives the keys a test body holds in local variables.
    TemporaryInstallationRoot root_;
};

TEST_F(SettingsStoreStoreTest, KeyAndValueNamesIgnoreAsciiCase) {
    auto key = Create("Software\\Vantrel\\Example");
    std::unique_ptr<SettingsKey> same;
    ASSERT_EQ(SettingsKey::localMachine.Open("SOFTWARE\\vantrel\\eXample", SettingsAccess::Read, same),
              SettingsResult::Success);

    ASSERT_EQ(key->SetValue("LogPath", SettingsType::String, "first"), SettingsResult::Success);
    ASSERT_EQ(key->SetValue("OtherValue", SettingsType::String, "x"), SettingsResult::Success);
    // Writing under another case replaces the value, which keeps its name and place.
    ASSERT_EQ(key->SetValue("LOGPATH", SettingsType::String, "second"), SettingsResult::Success);
    SettingsValue value;
    // This handle was opened before the writes and under another spelling, so it must see the
    // current content of the key rather than a state kept from its opening.
    ASSERT_EQ(same->QueryValue("logpath", value), SettingsResult::Success);
    EXPECT_EQ(value.data, "second");
    // Had the third write added a value, it would stand at index 2; had it removed and added the
    // value again, OtherValue would now be at index 0.
    ASSERT_EQ(same->EnumerateValue(0, value), SettingsResult::Success);
    EXPECT_EQ(value.name, "LogPath");

    // Creating under another case opens the existing key.
    bool created = true;
    // The flag starts out true, so the check below passes only if Create really writes false to
    // it.
    std::unique_ptr<SettingsKey> again;
    ASSERT_EQ(SettingsKey::localMachine.Create("software\\VANTREL\\example", SettingsAccess::All, again, &created),
              SettingsResult::Success);
    EXPECT_FALSE(created);
    std::unique_ptr<SettingsKey> vantrel;
    ASSERT_EQ(SettingsKey::localMachine.Open("Software\\Vantrel", SettingsAccess::Read, vantrel),
              SettingsResult::Success);
    EXPECT_EQ(SubKeyNames(*vantrel), std::vector<std::string>{"Example"});

    // Only ASCII letters fold: "É" (UTF-8) and "é" are different names.
    auto accented = Create("Software\\\xc3\x89t\xc3\xa9");
    // The first letters differ in their second byte alone, 0x89 against 0xa9. A Unicode-aware fold
    // would join them, and the open below would then succeed.
    std::unique_ptr<SettingsKey> other;
    EXPECT_EQ(SettingsKey::localMachine.Open("Software\\\xc3\xa9t\xc3\xa9", SettingsAccess::Read, other),
              SettingsResult::NotFound);
}

TEST_F(SettingsStoreStoreTest, EveryValueTypeKeepsItsNumberAndBytes) {
    // The data is a std::string because it carries its length, which lets a case hold zero bytes
    // and end in one.
    struct Case {
        std::uint32_t type;
        std::string data;
    };
    // The s suffix matters where a literal contains zeros: "one\0two\0\0"s keeps all 9 bytes,
    // while a plain literal would end after "one". The last case uses a type number without a name
    // here, to show that the store passes numbers through without judging them.
    const Case cases[] = {
        {SettingsType::String, "text without terminator"},
        {SettingsType::String, "text with terminator\0"s},
        {SettingsType::String, ""},
        {SettingsType::ExpandString, "%TEMP%\\x\0"s},
        {SettingsType::Number, "\x2a\x00\x00\x00"s},
        {SettingsType::Number, "\xff\xff\xff\xff"s},
        {SettingsType::Binary, "\x00\x01\xfe\xff\x00"s},
        {SettingsType::Binary, ""},
        {SettingsType::MultiString, "one\0two\0\0"s},
        {SettingsType::Number64, "\x01\x02\x03\x04\x05\x06\x07\x08"s},
        {0x12345u, "any type number"},
    };
    auto key = Create("Software\\Types");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "value" + std::to_string(i);
        ASSERT_EQ(key->SetValue(name, cases[i].type, cases[i].data), SettingsResult::Success);
    }
    // Reading starts after the last write, so a value damaged by a later one would show. The index
    // check also fixes the order: the names run from value0 to value10, and sorting by name would
    // put value10 at index 2.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SettingsValue value;
        ASSERT_EQ(key->QueryValue("value" + std::to_string(i), value), SettingsResult::Success);
        EXPECT_EQ(value.type, cases[i].type) << i;
        EXPECT_EQ(value.data, cases[i].data) << i;
        SettingsValue enumerated;
        ASSERT_EQ(key->EnumerateValue(static_cast<std::uint32_t>(i), enumerated), SettingsResult::Success);
        EXPECT_EQ(enumerated.name, "value" + std::to_string(i));
        EXPECT_EQ(enumerated.data, cases[i].data) << i;
    }
    // The empty name is the default value, distinct from the others.
    ASSERT_EQ(key->SetValue("", SettingsType::String, "default"), SettingsResult::Success);
    SettingsValue value;
    ASSERT_EQ(key->QueryValue("", value), SettingsResult::Success);
    // The literal was stored without its terminating zero; the store adds none, as the first case
    // above shows too.
    EXPECT_EQ(value.data, "default");
}

TEST_F(SettingsStoreStoreTest, EnumerationGivesOrderClassTimeAndEndsAt259) {
    auto parent = Create("Software\\Parent");
    std::unique_ptr<SettingsKey> child;
    // Subkeys come in the order of their upper-cased names: "_" sorts after letters.
    for (const char* name : {"_under", "beta", "Alpha"})
        ASSERT_EQ(parent->Create(name, SettingsAccess::All, child, nullptr, "class of "s + name),
                  SettingsResult::Success);
    std::uint32_t end = 0;
    // The underscore is 0x5f, above "Z" (0x5a) but below "a" (0x61). Folding to lower case would
    // put "_under" first, so this order pins the direction of the fold.
    EXPECT_EQ(SubKeyNames(*parent, &end), (std::vector<std::string>{"Alpha", "beta", "_under"}));
    EXPECT_EQ(end, SettingsResult::NoMoreItems);

    SettingsSubKey entry;
    // Index 1 is beta in sorted order and also the second key made, so the class has to have
    // stayed with its own key.
    ASSERT_EQ(parent->EnumerateSubKey(1, entry), SettingsResult::Success);
    EXPECT_EQ(entry.className, "class of beta");
    // A file time of this century (after 2020-01-01).
    EXPECT_GT(entry.lastWriteTime, 132223104000000000ULL);

    // Creating a subkey counts as a write of its parent.
    SettingsKeyInfo before;
    ASSERT_EQ(parent->QueryInfo(before), SettingsResult::Success);
    ASSERT_EQ(parent->Create("gamma", SettingsAccess::All, child), SettingsResult::Success);
    SettingsKeyInfo after;
    ASSERT_EQ(parent->QueryInfo(after), SettingsResult::Success);
    // Equality is allowed because both writes may fall within one step of the clock.
    EXPECT_GE(after.lastWriteTime, before.lastWriteTime);
    EXPECT_EQ(after.subKeyCount, 4u);
    // The longest name is "_under" with 6 characters. The new key gamma has 5 and was given no
    // class, so the longest class is still that of "_under".
    EXPECT_EQ(after.maxSubKeyNameLength, 6u);
    EXPECT_EQ(after.maxClassLength, std::string("class of _under").size());

    ASSERT_EQ(parent->SetValue("b", SettingsType::Binary, "123456"), SettingsResult::Success);
    ASSERT_EQ(parent->SetValue("a-longer-name", SettingsType::String, "x"), SettingsResult::Success);
    ASSERT_EQ(parent->QueryInfo(after), SettingsResult::Success);
    EXPECT_EQ(after.valueCount, 2u);
    // The two maxima come from different values: the 13 characters of "a-longer-name", whose data
    // is one byte, and the 6 bytes stored under "b". They must therefore be worked out separately.
    EXPECT_EQ(after.maxValueNameLength, 13u);
    EXPECT_EQ(after.maxValueDataLength, 6u);

    SettingsValue value;
    ASSERT_EQ(parent->EnumerateValue(0, value), SettingsResult::Success);
    EXPECT_EQ(value.name, "b");  // values keep the order they were set in
    // Two values occupy indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(parent->EnumerateValue(2, value), SettingsResult::NoMoreItems);

    // A key with nothing in it ends at index 0 with the same code as a list that has been walked
    // through.
    auto empty = Create("Software\\Empty");
    EXPECT_EQ(empty->EnumerateSubKey(0, entry), SettingsResult::NoMoreItems);
    EXPECT_EQ(empty->EnumerateValue(0, value), SettingsResult::NoMoreItems);
}

TEST_F(SettingsStoreStoreTest, MissingKeysAndValuesAnswer2) {
    std::unique_ptr<SettingsKey> key;
    // NotFound is the Win32 code 2 of the test's name. The same code is expected for a missing
    // key, a missing value and the deletion of either, so callers need to handle one answer.
    EXPECT_EQ(SettingsKey::localMachine.Open("Software\\Nothing", SettingsAccess::Read, key), SettingsResult::NotFound);
    auto existing = Create("Software\\Something");
    SettingsValue value;
    EXPECT_EQ(existing->QueryValue("absent", value), SettingsResult::NotFound);
    EXPECT_EQ(existing->DeleteValue("absent"), SettingsResult::NotFound);
    EXPECT_EQ(existing->DeleteSubKey("absent"), SettingsResult::NotFound);
    EXPECT_EQ(existing->DeleteTree("absent"), SettingsResult::NotFound);
    // A key name longer than 255 bytes is refused.
    EXPECT_EQ(existing->Create(std::string(256, 'k'), SettingsAccess::All, key), SettingsResult::InvalidParameter);
    // Together with the refusal above, this fixes the limit from both sides: 256 bytes fail and
    // 255 pass.
    EXPECT_EQ(existing->Create(std::string(255, 'k'), SettingsAccess::All, key), SettingsResult::Success);
}

TEST_F(SettingsStoreStoreTest, AccessRightsOfTheOpenKeyAreEnforced) {
    Create("Software\\Guarded\\Inner");
    std::unique_ptr<SettingsKey> reader;
    // Rights belong to the handle and not to the stored key: the same key is opened again further
    // down with other rights and behaves differently.
    ASSERT_EQ(SettingsKey::localMachine.Open("Software\\Guarded", SettingsAccess::Read, reader),
              SettingsResult::Success);
    EXPECT_EQ(reader->SetValue("x", SettingsType::String, "y"), SettingsResult::AccessDenied);
    // There is no value x yet. AccessDenied instead of NotFound shows that the right is checked
    // before the value is looked for.
    EXPECT_EQ(reader->DeleteValue("x"), SettingsResult::AccessDenied);
    std::unique_ptr<SettingsKey> key;
    // Opening an existing key through Create needs no right to create; making one does.
    EXPECT_EQ(reader->Create("Inner", SettingsAccess::Read, key), SettingsResult::Success);
    // The key is missing, so Create goes on to ask for the right to create subkeys, which a handle
    // opened for reading lacks.
    EXPECT_EQ(reader->Create("New", SettingsAccess::Read, key), SettingsResult::AccessDenied);

    std::unique_ptr<SettingsKey> writer;
    ASSERT_EQ(SettingsKey::localMachine.Open("Software\\Guarded", SettingsAccess::SetValue, writer),
              SettingsResult::Success);
    EXPECT_EQ(writer->SetValue("x", SettingsType::String, "y"), SettingsResult::Success);
    SettingsValue value;
    // The line before has stored x, so the refusal can come only from the missing right to query.
    // Being allowed to write does not include reading back.
    EXPECT_EQ(writer->QueryValue("x", value), SettingsResult::AccessDenied);
    SettingsSubKey entry;
    EXPECT_EQ(writer->EnumerateSubKey(0, entry), SettingsResult::AccessDenied);
    std::uint64_t stamp = 0;
    EXPECT_EQ(writer->ChangeStamp(false, stamp), SettingsResult::AccessDenied);
}

TEST_F(SettingsStoreStoreTest, DeletingKeys) {
    auto top = Create("Software\\Top");
    Create("Software\\Top\\Middle\\Leaf");
    std::unique_ptr<SettingsKey> leaf;
    // This handle and top are kept open across the deletions below, to see what becomes of handles
    // whose keys vanish.
    ASSERT_EQ(top->Open("Middle\\Leaf", SettingsAccess::All, leaf), SettingsResult::Success);
    ASSERT_EQ(leaf->SetValue("v", SettingsType::String, "x"), SettingsResult::Success);

    // A key with subkeys is not deleted singly, and a hive root never.
    EXPECT_EQ(top->DeleteSubKey("Middle"), SettingsResult::AccessDenied);
    EXPECT_EQ(SettingsKey::localMachine.DeleteTree(""), SettingsResult::Success);  // empties, keeps the root
    std::unique_ptr<SettingsKey> gone;
    // Clearing the root took Software and all below it, the keys behind top and leaf included.
    EXPECT_EQ(SettingsKey::localMachine.Open("Software", SettingsAccess::Read, gone), SettingsResult::NotFound);
    EXPECT_EQ(SettingsKey::localMachine.DeleteSubKey(""), SettingsResult::AccessDenied);

    // Handles to deleted keys answer 1018, also after a key of the same name returns.
    SettingsValue value;
    EXPECT_EQ(leaf->QueryValue("v", value), SettingsResult::KeyDeleted);
    EXPECT_EQ(leaf->SetValue("v", SettingsType::String, "x"), SettingsResult::KeyDeleted);
    auto again = Create("Software\\Top\\Middle\\Leaf");
    // The path leads to a key again, but the handle identifies its key by row and generation
    // rather than by name, so it does not attach itself to the newcomer.
    EXPECT_EQ(leaf->QueryValue("v", value), SettingsResult::KeyDeleted);
    SettingsSubKey entry;
    EXPECT_EQ(top->EnumerateSubKey(0, entry), SettingsResult::KeyDeleted);

    auto fresh = Create("Software\\Top");
    // The order counts: Middle can go only after Leaf, since a key that still has a subkey is
    // refused. The path may reach down several levels and deletes just the last one.
    EXPECT_EQ(fresh->DeleteSubKey("Middle\\Leaf"), SettingsResult::Success);
    EXPECT_EQ(fresh->DeleteSubKey("Middle"), SettingsResult::Success);
    EXPECT_EQ(fresh->EnumerateSubKey(0, entry), SettingsResult::NoMoreItems);

    // DeleteTree with an empty path keeps the key itself.
    Create("Software\\Top\\A\\B");
    ASSERT_EQ(fresh->SetValue("kept?", SettingsType::String, "no"), SettingsResult::Success);
    EXPECT_EQ(fresh->DeleteTree(""), SettingsResult::Success);
    EXPECT_EQ(fresh->EnumerateSubKey(0, entry), SettingsResult::NoMoreItems);
    EXPECT_EQ(fresh->EnumerateValue(0, value), SettingsResult::NoMoreItems);
    // The handle used to clear the key stays valid, because the key kept its identity and lost
    // only its content.
    EXPECT_EQ(fresh->SetValue("still", SettingsType::String, "there"), SettingsResult::Success);
}

// A key and its values written at once, as the web-reports server's list of
// databases is while the server reads it: the key is made with every value,
// or not at all; on a key that is there each change is made, deletions of
// values that are not there included, as one change of the key.
TEST_F(SettingsStoreStoreTest, AKeyIsWrittenWithAllItsValuesAtOnce) {
    auto list = Create("Software\\List");
    // Renders the values as "name=data" in the order of enumeration, so one comparison covers
    // names, data and order. It stops at any code other than Success.
    const auto values = [](const SettingsKey& key) {
        std::vector<std::string> texts;
        SettingsValue value;
        for (std::uint32_t index = 0; key.EnumerateValue(index, value) == SettingsResult::Success; ++index)
            texts.push_back(value.name + "=" + value.data);
        return texts;
    };
    // A fourth member of true asks for the value's deletion. Password is not there to delete,
    // which is no error, and it must not appear as an empty value. The missing parent Entry is
    // made on the way.
    ASSERT_EQ(list->WriteKey("Entry\\Inner", {{"Name", SettingsType::String, "inner"},
                                              {"Database", SettingsType::String, "vantrel"},
                                              {"Password", SettingsType::String, "", true}}),
              SettingsResult::Success);
    std::unique_ptr<SettingsKey> entry;
    ASSERT_EQ(list->Open("Entry\\Inner", SettingsAccess::All, entry), SettingsResult::Success);
    EXPECT_EQ(values(*entry), (std::vector<std::string>{"Name=inner", "Database=vantrel"}));

    std::uint64_t before = 0, after = 0;
    ASSERT_EQ(entry->ChangeStamp(false, before), SettingsResult::Success);
    ASSERT_EQ(list->WriteKey("Entry\\Inner", {{"Database", SettingsType::String, "vantrelmain"},
                                              {"Name", SettingsType::String, "", true},
                                              {"Disable", SettingsType::String, "0"},
                                              {"Missing", SettingsType::String, "", true}}),
              SettingsResult::Success);
    // Name is gone, Database has new data but its old place, and Disable is added at the end. The
    // deletion of Missing did not make the other changes fail.
    EXPECT_EQ(values(*entry), (std::vector<std::string>{"Database=vantrelmain", "Disable=0"}));
    ASSERT_EQ(entry->ChangeStamp(false, after), SettingsResult::Success);
    // Four requested changes move the counter by exactly one, so a watcher that compares stamps
    // does not see a half-written key.
    EXPECT_EQ(after, before + 1);

    // A change that cannot be made leaves everything as it was.
    EXPECT_EQ(
        list->WriteKey("Other", {{"Name", SettingsType::String, "other"}, {"bad\0name"s, SettingsType::String, "x"}}),
        SettingsResult::InvalidParameter);
    // The change of Name was valid and came first, yet neither it nor the key remains: one bad
    // name undoes the whole call. The s suffix keeps the zero byte inside that name.
    std::unique_ptr<SettingsKey> other;
    EXPECT_EQ(list->Open("Other", SettingsAccess::Read, other), SettingsResult::NotFound);
    ASSERT_EQ(SettingsKey::localMachine.DeleteTree("Software\\List"), SettingsResult::Success);
    // The key behind list has been deleted, and WriteKey reports this instead of making the path
    // again from its name.
    EXPECT_EQ(list->WriteKey("Entry", {{"Name", SettingsType::String, "late"}}), SettingsResult::KeyDeleted);
    std::unique_ptr<SettingsKey> read;
    ASSERT_EQ(SettingsKey::localMachine.Open("Software", SettingsAccess::Read, read), SettingsResult::Success);
    // The list of changes is empty and the refusal still comes, because WriteKey checks both of
    // its rights before it looks at the path or the changes.
    EXPECT_EQ(read->WriteKey("List", {}), SettingsResult::AccessDenied);
}

TEST_F(SettingsStoreStoreTest, HivesAreSeparateFilesUnderTheInstallationRoot) {
    auto machine = Create("Software\\Same", SettingsHive::LocalMachine);
    auto user = Create("Software\\Same", SettingsHive::CurrentUser);
    ASSERT_EQ(machine->SetValue("where", SettingsType::String, "machine"), SettingsResult::Success);
    ASSERT_EQ(user->SetValue("where", SettingsType::String, "user"), SettingsResult::Success);
    SettingsValue value;
    // The user's hive was written last under the same key and value names, so "machine" can be
    // read back only if the hives are kept apart.
    ASSERT_EQ(machine->QueryValue("where", value), SettingsResult::Success);
    EXPECT_EQ(value.data, "machine");

    const std::string folder = root_.Path() + "/var/registry/";
    EXPECT_TRUE(std::filesystem::exists(folder + "machine.db"));
    // Root's own hive lies where only root writes.
    const std::string userHive = geteuid() == 0 ? root_.Path() + "/etc/registry/user-0.db"
                                                : folder + "user-" + std::to_string(geteuid()) + ".db";
    EXPECT_TRUE(std::filesystem::exists(userHive));
    // The files were found on disk first; this checks that PathOf names the same places, which
    // other tests rely on to find them.
    EXPECT_EQ(SettingsHiveFile::PathOf(SettingsHive::LocalMachine), folder + "machine.db");
    EXPECT_EQ(SettingsHiveFile::PathOf(SettingsHive::CurrentUser), userHive);

    // Another installation root is another store.
    TemporaryInstallationRoot other;
    std::unique_ptr<SettingsKey> key;
    // The predefined root is the same object as before. It must look up its file again at each use
    // to notice that the installation root has changed.
    EXPECT_EQ(SettingsKey::localMachine.Open("Software\\Same", SettingsAccess::Read, key), SettingsResult::NotFound);
}

// Settings may hold secrets: every file of a hive is its owner's alone, and
// an older hive that others could read is closed to them when it is opened.
TEST_F(SettingsStoreStoreTest, HiveFilesAreReadableByTheirOwnerOnly) {
    auto key = Create("Software\\Private");
    ASSERT_EQ(key->SetValue("secret", SettingsType::String, "value"), SettingsResult::Success);
    const std::string folder = root_.Path() + "/var/registry/";
    // Masking with perms::all leaves the nine read, write and execute bits and drops the set-id
    // and sticky ones.
    const auto modeOf = [](const std::string& path) {
        return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
    };
    int files = 0;
    // Goes over whatever lies in the folder rather than a list of names, so companion files the
    // store puts beside the hive are checked as well.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_EQ(modeOf(entry.path()), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << entry.path();
    }
    EXPECT_GE(files, 2);  // the hive and its lock, at least

    // An empty file is an empty hive.
    TemporaryInstallationRoot older;
    const std::string olderFolder = older.Path() + "/var/registry/";
    std::filesystem::create_directories(olderFolder);
    { std::ofstream(olderFolder + "machine.db"); }
    // The mode is set explicitly, since the one a new file gets depends on the umask and might
    // already be narrow enough to prove nothing.
    ASSERT_EQ(::chmod((olderFolder + "machine.db").c_str(), 0644), 0);
    // Works on the empty file put there beforehand: the key can be created in it, and opening
    // narrows the mode from 0644 to 0600.
    auto reopened = Create("Software\\Private");
    EXPECT_EQ(modeOf(olderFolder + "machine.db"),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The registry folder is the service account's: root's settings lie in a
// folder only root writes, so that root's tools never read a hive the
// account put in its place.
TEST_F(SettingsStoreStoreTest, RootsOwnHiveLiesInAFolderOnlyRootWrites) {
    if (geteuid() != 0) GTEST_SKIP() << "only root's hive lies elsewhere";
    ASSERT_EQ(Create("Software\\Mine", SettingsHive::CurrentUser)->SetValue("where", SettingsType::String, "root's"),
              SettingsResult::Success);
    struct stat folder {};
    // lstat describes the entry itself, so a link standing where the folder belongs would not pass
    // on the strength of its target.
    ASSERT_EQ(::lstat((root_.Path() + "/etc/registry").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_uid, 0u);
    // The mask 07777 takes in the set-id and sticky bits too, so the mode must be 0700 and nothing
    // more.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(root_.Path() + "/etc/registry/user-0.db"));
    EXPECT_FALSE(std::filesystem::exists(root_.Path() + "/var/registry/user-0.db"));
}

// A hive an earlier version left in the registry folder is read where it is
// only while nothing but root can have written it or its log; otherwise root
// starts a hive of its own in its folder and never reads the other.
TEST_F(SettingsStoreStoreTest, AnEarlierRootHiveIsUsedOnlyWhileOnlyRootCanHaveWrittenIt) {
    // Giving files to another account needs root, and another user has a hive of a different name
    // that these rules do not concern.
    if (geteuid() != 0) GTEST_SKIP() << "needs root, whose hive this is, and another account";
    constexpr uid_t kOther = 65534;  // nobody
    // One way of altering a finished earlier hive, and whether root may still use it afterwards.
    // The change gets the registry folder and the hive's path.
    struct Case {
        const char* name;
        std::function<void(const std::string& registry, const std::string& hive)> change;
        bool used;
    };
    // Builds a change that gives one file away: the empty suffix names the hive itself, "-wal" its
    // log. The pointer is captured without a copy, which holds because the arguments are literals.
    // A failed ASSERT leaves just the inner function, not the test.
    const auto owned = [](const char* suffix) {
        return [suffix](const std::string&, const std::string& hive) {
            ASSERT_EQ(::lchown((hive + suffix).c_str(), kOther, kOther), 0);
        };
    };
    // The first case alters nothing and must be accepted. It shows that the setup meets the
    // conditions, so each refusal below is due to that case's one change.
    const Case cases[] = {
        {"root's alone", [](const std::string&, const std::string&) {}, true},
        {"the folder another account's",
         [](const std::string& registry, const std::string&) {
             ASSERT_EQ(::chown(registry.c_str(), kOther, kOther), 0);
         },
         false},
        {"the folder writable by its group",
         [](const std::string& registry, const std::string&) { ASSERT_EQ(::chmod(registry.c_str(), 0775), 0); }, false},
        {"the hive another account's", owned(""), false},
        {"its log another account's", owned("-wal"), false},
        {"the hive a link to root's",
         [](const std::string& registry, const std::string& hive) {
             std::filesystem::rename(hive, registry + "/../elsewhere.db");
             // A relative link is resolved from the folder that holds it, so this one reaches the
             // file just moved to var. That file is still root's with the same content; being a
             // link is all that rules the hive out.
             std::filesystem::create_symlink("../elsewhere.db", hive);
         },
         false},
        {"the hive with a second name",
         [](const std::string& registry, const std::string& hive) {
             // A hard link leaves owner, mode and content as they were and raises the file's link
             // count to 2, which has to be enough for a refusal.
             ASSERT_EQ(::link(hive.c_str(), (registry + "/second.db").c_str()), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a root of its own, so the hive that one case makes in etc/registry cannot
        // decide the next.
        TemporaryInstallationRoot root;
        const std::string registry = root.Path() + "/var/registry";
        const std::string hive = registry + "/user-0.db";
        std::filesystem::create_directories(registry);
        ASSERT_EQ(::chmod((root.Path() + "/var").c_str(), 0755), 0);
        // The modes are fixed by hand because a umask of 002 would leave the folders writable by
        // their group, and the unaltered case would then fail.
        ASSERT_EQ(::chmod(registry.c_str(), 0755), 0);
        {
            // Opens the file by its path, since going through currentUser would let PathOf choose
            // the place. The block ends the object's life before the files are changed.
            SettingsHiveFile earlier(hive);
            SettingsKeyId key;
            bool created = false;
            ASSERT_EQ(earlier.CreateKey(SettingsHiveFile::kRootKey, "Software\\Kept", "", key, created),
                      SettingsResult::Success);
            ASSERT_EQ(earlier.SetValue(key, "where", SettingsType::String, "earlier"), SettingsResult::Success);
        }
        { std::ofstream(hive + "-wal"); }  // a log, as a writer that never closed leaves it
        ASSERT_EQ(::chmod((hive + "-wal").c_str(), 0600), 0);
        // Runs after the hive and its log exist, as some changes rename or give them away, and
        // before the first use of currentUser under this root.
        c.change(registry, hive);

        EXPECT_EQ(SettingsHiveFile::PathOf(SettingsHive::CurrentUser),
                  c.used ? hive : root.Path() + "/etc/registry/user-0.db");
        std::unique_ptr<SettingsKey> key;
        SettingsValue value;
        const std::uint32_t opened = SettingsKey::currentUser.Open("Software\\Kept", SettingsAccess::Read, key);
        // A refused hive gives NotFound and not an error: root is working in a new, empty hive
        // where Kept was not created.
        EXPECT_EQ(opened, c.used ? SettingsResult::Success : SettingsResult::NotFound);
        if (opened == SettingsResult::Success) {
            ASSERT_EQ(key->QueryValue("where", value), SettingsResult::Success);
            EXPECT_EQ(value.data, "earlier");
        }
    }
    // Once root's own hive exists, it is the one used.
    TemporaryInstallationRoot root;
    // Puts a hive in both places, each with folder modes that shut others out, so the earlier one
    // is not passed over for its permissions. The path ending in "/.." sets the mode of var and
    // etc themselves.
    for (const char* folder : {"/var/registry", "/etc/registry"}) {
        std::filesystem::create_directories(root.Path() + folder);
        ASSERT_EQ(::chmod((root.Path() + folder).c_str(), 0700), 0);
        ASSERT_EQ(::chmod((root.Path() + folder + "/..").c_str(), 0755), 0);
        { std::ofstream(root.Path() + folder + "/user-0.db"); }
    }
    EXPECT_EQ(SettingsHiveFile::PathOf(SettingsHive::CurrentUser), root.Path() + "/etc/registry/user-0.db");
}

// Whoever owns the registry folder may put a link where a hive or its lock
// belongs, pointing anywhere: the store follows none. The file it names keeps
// its mode and bytes, and no file is created where the lock's link points.
TEST_F(SettingsStoreStoreTest, AHiveOrLockThatIsALinkIsNeverFollowed) {
    const std::string registry = root_.Path() + "/var/registry";
    std::filesystem::create_directories(registry);
    const std::string target = root_.Path() + "/someone-else's";
    { std::ofstream(target) << "not settings"; }
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    // The two links differ on purpose. The hive's names an existing file, which could be changed;
    // the lock's names nothing, and opening it with O_CREAT would make the file if the link were
    // followed.
    std::filesystem::create_symlink(target, registry + "/machine.db");
    const std::string lockTarget = root_.Path() + "/made-through-a-link";
    std::filesystem::create_symlink(lockTarget, registry + "/machine.db.lock");

    std::unique_ptr<SettingsKey> key;
    // Any failure will do here; what counts is that the call does not succeed through the link.
    EXPECT_NE(SettingsKey::localMachine.Create("Software", SettingsAccess::All, key), SettingsResult::Success);
    // The lock's constructor opens with O_NOFOLLOW, so the open fails at the link and no lock is
    // held.
    EXPECT_FALSE(SettingsHiveLock(SettingsHive::LocalMachine).IsHeld());

    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The mode is a telling sign: a hive that is opened gets narrowed to 0600, so 0644 shows that
    // the store did not treat the target as one.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    std::ifstream text(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(text), {}), "not settings");
    EXPECT_FALSE(std::filesystem::exists(lockTarget));
}

TEST_F(SettingsStoreStoreTest, UnusableHiveFileReportsAnErrorCode) {
    const std::string folder = root_.Path() + "/var/registry";
    std::filesystem::create_directories(folder);
    {
        // The file has content that is not a database, unlike the empty file in an earlier test,
        // which counts as an empty hive.
        FILE* file = std::fopen((folder + "/machine.db").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("this is not a database file, just some text that is long enough to be a header ....", file);
        std::fclose(file);
    }
    std::unique_ptr<SettingsKey> key;
    const std::uint32_t result = SettingsKey::localMachine.Open("Software", SettingsAccess::Read, key);
    // The damage has a code of its own; NotFound would let a caller believe that the key had
    // merely not been created yet.
    EXPECT_EQ(result, SettingsResult::BadDatabase);
}

TEST_F(SettingsStoreStoreTest, AHiveFileDeletedMeanwhileStartsAfresh) {
    auto before = Create("Software\\Before");
    const std::string file = SettingsHiveFile::PathOf(SettingsHive::LocalMachine);
    // The companion files belong to the deleted database and go with it. Removing one that does
    // not exist is not an error for std::filesystem::remove.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
    std::unique_ptr<SettingsKey> key;
    // The process had the old file in use a moment ago and must notice that it is gone, without a
    // restart.
    EXPECT_EQ(SettingsKey::localMachine.Open("Software\\Before", SettingsAccess::Read, key), SettingsResult::NotFound);
    Create("Software\\After");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(SettingsKey::localMachine.Open("Software\\After", SettingsAccess::Read, key), SettingsResult::Success);
    // A handle from the old file names nothing in the new one, although the
    // new keys have the same row numbers.
    EXPECT_EQ(before->SetValue("stray", SettingsType::String, "x"), SettingsResult::KeyDeleted);
    SettingsValue value;
    // This key has the row number of the old one. If handles were matched by row alone, the write
    // through before would have landed here.
    EXPECT_EQ(key->QueryValue("stray", value), SettingsResult::NotFound);
}

// Several processes add values and subkeys to the same key at once; none is lost.
TEST_F(SettingsStoreStoreTest, ConcurrentWritersFromSeveralProcessesLoseNothing) {
    // Made before the first fork, so each child only has to open it.
    Create("Software\\Shared");
    constexpr int kProcesses = 6;
    // Six processes with 40 rounds each give 240 values and 240 subkeys in total.
    constexpr int kWrites = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child must leave through _exit: returning would let it run the rest of the test and
        // the test runner a second time. It counts failures itself, as the parent would not learn
        // of a failed expectation in the child.
        if (child == 0) {
            int failures = 0;
            std::unique_ptr<SettingsKey> key;
            // Status 100 tells a failed open apart from status 1, which stands for failed writes.
            if (SettingsKey::localMachine.Open("Software\\Shared", SettingsAccess::All, key) != 0) _exit(100);
            for (int i = 0; i < kWrites; ++i) {
                const std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
                failures += key->SetValue(name, SettingsType::String, name) != 0;
                std::unique_ptr<SettingsKey> sub;
                // The parent key sub does not exist at the start, so the children also compete to
                // create it. Whoever comes second must find it there and carry on.
                failures += key->Create("sub\\" + name, SettingsAccess::All, sub) != 0;
            }
            _exit(failures > 0 ? 1 : 0);
        }
        children.push_back(child);
    }
    // All children have to be finished before counting, or the totals below would be read too
    // early.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::unique_ptr<SettingsKey> key;
    ASSERT_EQ(SettingsKey::localMachine.Open("Software\\Shared", SettingsAccess::Read, key), SettingsResult::Success);
    SettingsKeyInfo info;
    ASSERT_EQ(key->QueryInfo(info), SettingsResult::Success);
    // A lost update would lower this count even if each child had been told that its writes
    // succeeded.
    EXPECT_EQ(info.valueCount, static_cast<std::uint32_t>(kProcesses * kWrites));
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
            SettingsValue value;
            // Each value holds its own name, so data that ended up under another writer's name
            // would show as well.
            ASSERT_EQ(key->QueryValue(name, value), SettingsResult::Success) << name;
            EXPECT_EQ(value.data, name);
        }
    }
    std::unique_ptr<SettingsKey> sub;
    ASSERT_EQ(key->Open("sub", SettingsAccess::Read, sub), SettingsResult::Success);
    ASSERT_EQ(sub->QueryInfo(info), SettingsResult::Success);
    // The subkeys of all the children must lie under one sub; a second key of that name would
    // split the 240 between them.
    EXPECT_EQ(info.subKeyCount, static_cast<std::uint32_t>(kProcesses * kWrites));
}

// A process that forks keeps working on its store, and so does the child.
TEST_F(SettingsStoreStoreTest, ChildAfterForkUsesItsOwnConnection) {
    // The handle is opened before the fork and then used on both sides of it, so the child starts
    // with a file object it inherited in use.
    auto key = Create("Software\\Fork");
    ASSERT_EQ(key->SetValue("before", SettingsType::String, "1"), SettingsResult::Success);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SettingsValue value;
        // Covers a read and a write in the child, and the short-circuit skips the write when the
        // read has already failed.
        const bool ok = key->QueryValue("before", value) == 0 && value.data == "1" &&
                        key->SetValue("child", SettingsType::String, "2") == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    SettingsValue value;
    // The child has been waited for, so its write is complete and must be visible through the
    // parent's older handle.
    ASSERT_EQ(key->QueryValue("child", value), SettingsResult::Success);
    EXPECT_EQ(value.data, "2");
    // Writes once more after the child has ended, to show that its use of the store and its exit
    // left the parent able to work.
    EXPECT_EQ(key->SetValue("after", SettingsType::String, "3"), SettingsResult::Success);
}

}  // namespace
