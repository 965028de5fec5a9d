// Values read through the cache: kept between reads, and seen anew at once
// when this process, another process, or a switch of installation root
// changes what the store holds.

#include "Sharewell/SettingsStore/SettingsValueCache.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "Sharewell/SettingsStore/SettingsValueCacheInternal.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace {

std::string Read(const std::string& name) {
    SettingsValue value;
    const std::uint32_t result = QueryCachedSettingsValue(SettingsKey::localMachine, "Software\\Cached", name, value);
    return result == SettingsResult::Success ? value.data : "<" + std::to_string(result) + ">";
}

void Write(const std::string& name, const std::string& text) {
    std::unique_ptr<SettingsKey> key;
    ASSERT_EQ(SettingsKey::localMachine.Create("Software\\Cached", SettingsAccess::All, key), SettingsResult::Success);
    ASSERT_EQ(key->SetValue(name, SettingsType::String, ConstData(text)), SettingsResult::Success);
}

// Writes the value Port under Software\Cached from a child process, as another program does.
void WritePortFromAnotherProcess(const char* text) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::unique_ptr<SettingsKey> key;
        const bool written =
            SettingsKey::localMachine.Create("Software\\Cached", SettingsAccess::All, key) == SettingsResult::Success &&
            key->SetValue("Port", SettingsType::String, ConstData(std::string(text))) == SettingsResult::Success;
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SettingsStoreValueCache, KeepsValuesAndSeesEveryChangeAtOnce) {
    TemporaryInstallationRoot root;
    Write("Port", "1");
    EXPECT_EQ(Read("Port"), "1");
    const std::uint64_t misses = SettingsValueCacheMisses();
    std::uint64_t epoch = MachineSettingsEpoch();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Read("PORT"), "1");  // names ignore case
    EXPECT_EQ(SettingsValueCacheMisses(), misses);
    EXPECT_EQ(MachineSettingsEpoch(), epoch) << "nothing changed";
    EXPECT_EQ(Read("Missing"), "<" + std::to_string(SettingsResult::NotFound) + ">");
    const std::uint64_t afterMissing = SettingsValueCacheMisses();
    EXPECT_EQ(Read("Missing"), "<" + std::to_string(SettingsResult::NotFound) + ">");
    EXPECT_EQ(SettingsValueCacheMisses(), afterMissing);

    // Written by this process.
    Write("Port", "2");
    EXPECT_NE(MachineSettingsEpoch(), epoch);
    epoch = MachineSettingsEpoch();
    EXPECT_EQ(Read("Port"), "2");

    // Written by another process, several times in a row.
    for (const char* text : {"3", "4", "5"}) {
        WritePortFromAnotherProcess(text);
        EXPECT_NE(MachineSettingsEpoch(), epoch);
        epoch = MachineSettingsEpoch();
        EXPECT_EQ(Read("Port"), text);
    }

    // Another installation root is another store.
    {
        TemporaryInstallationRoot other;
        EXPECT_NE(MachineSettingsEpoch(), epoch);
        EXPECT_EQ(Read("Port"), "<" + std::to_string(SettingsResult::NotFound) + ">");
        Write("Port", "other");
        EXPECT_EQ(Read("Port"), "other");
    }
    root.Use();
    EXPECT_EQ(Read("Port"), "5");
}

// Within a turn one look at the change notifications serves every read;
// this process's own writes are seen at once, and another process's write
// during the turn by the first read after it.
TEST(SettingsStoreValueCache, ATurnLooksOnceAndTheNextReadSeesWhatCameMeanwhile) {
    TemporaryInstallationRoot root;
    Write("Port", "1");
    EXPECT_EQ(Read("Port"), "1");
    {
        const SettingsCheckTurn turn;
        EXPECT_EQ(Read("Port"), "1");
        {
            const SettingsCheckTurn nested;
            Write("Port", "2");  // this process's own: seen within the turn
            EXPECT_EQ(Read("Port"), "2");
        }
        WritePortFromAnotherProcess("3");
        const std::string during = Read("Port");
        EXPECT_TRUE(during == "2" || during == "3") << during;
    }
    EXPECT_EQ(Read("Port"), "3");
    // Another thread's turns are its own: its reads look each time.
    WritePortFromAnotherProcess("4");
    std::string other;
    std::thread([&other] { other = Read("Port"); }).join();
    EXPECT_EQ(other, "4");
    // A turn after the last one looks afresh at its first read.
    WritePortFromAnotherProcess("5");
    {
        const SettingsCheckTurn turn;
        EXPECT_EQ(Read("Port"), "5");
    }
}

// Reads a setting when it is destroyed: at the end of its thread, after the
// thread-local objects made later (the cache's among them), as the
// destructors of static objects do at exit.
std::string readAtEnd;
struct ReadsAtEnd {
    bool made = true;
    ~ReadsAtEnd() { readAtEnd = Read("Port"); }
};

TEST(SettingsStoreValueCache, ValuesStayReadableAfterTheThreadsObjectsAreGone) {
    TemporaryInstallationRoot root;
    Write("Port", "7");
    std::thread([] {
        thread_local ReadsAtEnd reader;
        ASSERT_TRUE(reader.made);
        ASSERT_EQ(Read("Port"), "7");
    }).join();
    EXPECT_EQ(readAtEnd, "7");
}

}  // namespace
