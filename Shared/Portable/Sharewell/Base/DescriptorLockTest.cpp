// The descriptor lock: two opens of one file exclude each other, a try on no
// descriptor says so, a wait runs out while the lock is held, and the lock
// goes with its holder even when a forked child keeps a copy of the
// descriptor.

#include "Sharewell/Base/DescriptorLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

class DescriptorLockTest : public testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/descriptor-lock-XXXXXX";
        const int made = ::mkstemp(name);
        ASSERT_GE(made, 0);
        ::fchmod(made, 0600);
        DescriptorHandle(made).Close();
        path_ = name;
    }
    void TearDown() override { ::unlink(path_.c_str()); }

    DescriptorHandle Open() const { return DescriptorHandle(::open(path_.c_str(), O_RDONLY | O_CLOEXEC)); }

    std::string path_;
};

TEST_F(DescriptorLockTest, TwoOpensOfOneFileExcludeEachOther) {
    std::optional<DescriptorLock> first;
    first.emplace(Open());
    ASSERT_EQ(first->TryLock(), 0);
    EXPECT_TRUE(first->IsHeld());
    EXPECT_EQ(first->TryLock(), 0) << "a holder that tries again still holds it";

    DescriptorLock second(Open());
    EXPECT_EQ(second.TryLock(), EWOULDBLOCK);
    EXPECT_FALSE(second.LockWithin(std::chrono::milliseconds(50)));
    EXPECT_FALSE(second.IsHeld());

    first.reset();
    EXPECT_TRUE(second.LockWithin(std::chrono::milliseconds(10000)));
}

TEST_F(DescriptorLockTest, NoDescriptorIsAFailureNotAWait) {
    DescriptorLock none{DescriptorHandle()};
    EXPECT_EQ(none.TryLock(), EBADF);
    EXPECT_FALSE(none.LockWithin(std::chrono::milliseconds(10000)));
    EXPECT_FALSE(none.IsHeld());
}

TEST_F(DescriptorLockTest, TheLockGoesWithItsHolderThoughAChildKeepsTheDescriptor) {
    int toChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    DescriptorHandle readEnd(toChild[0]);
    DescriptorHandle writeEnd(toChild[1]);
    std::optional<DescriptorLock> held;
    held.emplace(Open());
    ASSERT_EQ(held->TryLock(), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Keeps its copy of the locked descriptor until the parent has let go.
        writeEnd.Close();
        char byte = 0;
        _exit(::read(readEnd.Get(), &byte, 1) >= 0 ? 0 : 1);
    }
    readEnd.Close();
    held.reset();
    DescriptorLock next(Open());
    EXPECT_EQ(next.TryLock(), 0);
    writeEnd.Close();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
