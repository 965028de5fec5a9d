#include "Sharewell/SettingsStore/SettingsHiveLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace {

// The byte that arrives on the pipe within the time; 0 for none.
char ByteArriving(int descriptor, int milliseconds) {
    pollfd ready{descriptor, POLLIN, 0};
    char byte = 0;
    if (poll(&ready, 1, milliseconds) != 1 || read(descriptor, &byte, 1) != 1) return 0;
    return byte;
}

TEST(SettingsHiveLockTest, HoldersExcludeEachOtherInOneProcessAndAcrossProcesses) {
    TemporaryInstallationRoot root;
    std::optional<SettingsHiveLock> first;
    first.emplace(SettingsHive::LocalMachine);
    ASSERT_TRUE(first->IsHeld());
    // The other hive has a lock of its own.
    EXPECT_TRUE(SettingsHiveLock(SettingsHive::CurrentUser).IsHeld());

    int signal[2];
    ASSERT_EQ(pipe(signal), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const SettingsHiveLock lock(SettingsHive::LocalMachine);
        const char byte = lock.IsHeld() ? 'y' : 'n';
        _exit(write(signal[1], &byte, 1) == 1 ? 0 : 1);
    }
    std::atomic<bool> threadHolds = false;
    std::thread second([&] {
        const SettingsHiveLock lock(SettingsHive::LocalMachine);
        threadHolds = lock.IsHeld();
        const char byte = 't';
        EXPECT_EQ(write(signal[1], &byte, 1), 1);
    });

    // Neither the child nor the thread gets the lock while it is held here.
    EXPECT_EQ(ByteArriving(signal[0], 200), 0);
    EXPECT_FALSE(threadHolds);
    first.reset();
    // Then both do, one after the other (the child answers 'y' when it held it).
    const std::string arrived{ByteArriving(signal[0], 10000), ByteArriving(signal[0], 10000)};
    EXPECT_TRUE(arrived == "yt" || arrived == "ty") << arrived;
    second.join();
    EXPECT_TRUE(threadHolds);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(signal[0]);
    close(signal[1]);
}

}  // namespace
