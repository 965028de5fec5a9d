#include "RootServer/Settings/WindowsSettingStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "RootServer/Settings/SettingsTestHelpers.h"

namespace {

using namespace SettingsTesting;
using WindowsPlatform::WindowsSettingStore;

constexpr int kThreadsPerProcess = 2;
constexpr int kProcesses = 3;  // this one and two children
constexpr int kWriters = kThreadsPerProcess * kProcesses;
constexpr int kWritesPerWriter = 30;  // coprime to the stride below

// Writer w's k-th date: every writer's dates are distinct whole seconds, and
// the latest of all is writer kWriters - 1 with k = kWritesPerWriter - 1.
std::int64_t SecondsOf(int writer, int k) { return static_cast<std::int64_t>(k) * kWriters + writer; }

std::string TextOf(std::int64_t seconds) { return "v" + std::to_string(seconds); }

// Writes two settings in a shuffled order of dates, each through a store
// object of its own: "_Written" is deleted at every fifth date from the third
// (its latest operation is a write), "_Deleted" at every fifth from the fifth
// (its latest is a deletion). Answers the number of answers that make no
// sense (a refused write without the newer-exists flag, a failed deletion).
int RunWriter(int writer) {
    const WindowsSettingStore store(HKEY_LOCAL_MACHINE, kStorePath);
    int faults = 0;
    for (int i = 0; i < kWritesPerWriter; ++i) {
        const int k = (i * 7) % kWritesPerWriter;
        const std::int64_t seconds = SecondsOf(writer, k);
        const struct {
            const char* name;
            bool remove;
        } operations[] = {{"_Written", k % 5 == 2}, {"_Deleted", k % 5 == 4}};
        for (const auto& operation : operations) {
            bool newer = false;
            if (operation.remove) {
                if (!store.DeleteSetting("Client", operation.name, Day(seconds), &newer, false)) ++faults;
            } else if (!store.SetValue("Client", operation.name, TextOf(seconds), Day(seconds), &newer) && !newer) {
                ++faults;
            }
        }
    }
    return faults;
}

int RunWriters(int process) {
    std::atomic<int> faults = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreadsPerProcess; ++t)
        threads.emplace_back([&faults, writer = process * kThreadsPerProcess + t] { faults += RunWriter(writer); });
    for (std::thread& thread : threads) thread.join();
    return faults;
}

class ConcurrentWritersTest : public ::testing::Test {
protected:
    TemporaryInstallationRoot root_;
};

TEST_F(ConcurrentWritersTest, TheLatestDatedWriteWinsAcrossProcessesAndThreads) {
    const WindowsSettingStore store(HKEY_LOCAL_MACHINE, kStorePath);
    // The hive exists before the writers start.
    ASSERT_TRUE(store.SetValue("Client", "_Written", "start", Day(-1), nullptr));

    std::vector<pid_t> children;
    for (int process = 1; process < kProcesses; ++process) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(RunWriters(process) == 0 ? 0 : 1);
        children.push_back(child);
    }
    EXPECT_EQ(RunWriters(0), 0);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (pid_t child : children) {
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "a writer process did not finish";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer process " << child;
    }

    const std::int64_t latest = SecondsOf(kWriters - 1, kWritesPerWriter - 1);
    auto written = store.FindSetting("Client", "_Written");
    ASSERT_FALSE(written.AtEnd());
    EXPECT_FALSE(written->IsDeleted());
    EXPECT_EQ(written->GetValue().ToString(), TextOf(latest));
    EXPECT_EQ(written->GetEffectiveDate(), Day(latest));

    auto deleted = store.OpenSetting("Client", "_Deleted");
    ASSERT_FALSE(deleted.AtEnd());
    EXPECT_TRUE(deleted->IsDeleted());
    EXPECT_EQ(deleted->GetEffectiveDate(), Day(latest));
}

TEST_F(ConcurrentWritersTest, UndatedWritesOfTwoStoreObjectsBothLand) {
    // Undated writes and server subsections are last-writer-wins; writers of
    // different settings never lose each other's writes.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            const WindowsSettingStore store(HKEY_LOCAL_MACHINE, kStorePath);
            for (int i = 0; i < 25; ++i)
                store.SetValueOnly("Client", "_T" + std::to_string(t) + "_" + std::to_string(i), std::to_string(i));
        });
    }
    for (std::thread& thread : threads) thread.join();
    const WindowsSettingStore store(HKEY_LOCAL_MACHINE, kStorePath);
    int count = 0;
    for (auto walk = store.OpenSection("Client"); !walk.AtEnd(); walk->Next()) ++count;
    EXPECT_EQ(count, 100);
}

}  // namespace
