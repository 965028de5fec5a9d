/*
 * Checks the errno mapping with and without a path. The plain table needs no files; the path cases
 * run in a temporary folder holding one file and one directory, because their answer depends on
 * what exists on disk.
 */
#include "Sharewell/SystemError/ErrnoMapping.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Sharewell/SystemError/ErrnoMappingInternal.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

TEST(WindowsErrnoMapping, Table) {
    struct Row {
        int errnoValue;
        std::uint32_t code;
    };
    const Row rows[] = {
        {0, 0},
        {ENOENT, 2},
        {EACCES, 5},
        {EPERM, 5},
        {EEXIST, 80},
        {ENOSPC, 112},
        {EBUSY, 32},
        {ENOTEMPTY, 145},
        {ENOMEM, 8},
        {EINVAL, 87},
        {ENAMETOOLONG, 206},
        {EXDEV, 17},
        {ENOTDIR, 3},
        {EISDIR, 5},
        {EMFILE, 4},
        {EBADF, 6},
        {EROFS, 19},
        {ETXTBSY, 32},
        {EIO, 1117},
        {ELOOP, 1921},
        {ESPIPE, 25},
        {EFBIG, 223},
        {ETIMEDOUT, 1460},
        {EPIPE, 109},
        // No Win32 counterpart: the errno rides in the application-defined range.
        {EPROTO, 0x20000000u | EPROTO},
    };
    // The trace names the errno of a failing row, since the expectation alone shows just the two
    // codes.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.errnoValue);
        EXPECT_EQ(WindowsPlatform::Win32CodeFromErrno(row.errnoValue), row.code);
    }
}

// The member order matters: root_ is initialised from folder_, so folder_ must be declared first.
class WindowsErrnoMappingAtPath : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Write("file", "x");
        ASSERT_EQ(::mkdir((root_ + "/dir").c_str(), 0755), 0);
    }
    test_support::TemporaryFolder folder_{"errnomap"};
    const std::string root_ = folder_.Path();
};

// The missing name itself does not decide the code, its folder does: "/dir/absent" gives 2 because
// "/dir" exists, "/nodir/absent" gives 3. A null path skips the disk check and gives the plain 2.
TEST_F(WindowsErrnoMappingAtPath, MissingParentGivesPathNotFound) {
    EXPECT_EQ(WindowsPlatform::Win32CodeFromErrnoAtPath(ENOENT, (root_ + "/absent").c_str()), 2u);
    EXPECT_EQ(WindowsPlatform::Win32CodeFromErrnoAtPath(ENOENT, (root_ + "/dir/absent").c_str()), 2u);
    EXPECT_EQ(WindowsPlatform::Win32CodeFromErrnoAtPath(ENOENT, (root_ + "/nodir/absent").c_str()), 3u);
    EXPECT_EQ(WindowsPlatform::Win32CodeFromErrnoAtPath(ENOENT, (root_ + "/a/b/c").c_str()), 3u);
    EXPECT_EQ(WindowsPlatform::Win32CodeFromErrnoAtPath(ENOENT, nullptr), 2u);
}

TEST_F(WindowsErrnoMappingAtPath, ExistingDirectoryGivesAlreadyExists) {
    EXPECT_EQ(WindowsPlatform::Win32CodeFromErrnoAtPath(EEXIST, (root_ + "/file").c_str()), 80u);
    EXPECT_EQ(WindowsPlatform::Win32CodeFromErrnoAtPath(EEXIST, (root_ + "/dir").c_str()), 183u);
}

// The first call goes through the path check, as "/x" is missing, and the second uses the default
// null path.
TEST_F(WindowsErrnoMappingAtPath, SetLastErrorFromErrnoStoresTheCode) {
    EXPECT_EQ(WindowsPlatform::SetLastErrorFromErrno(ENOENT, (root_ + "/x/y").c_str()), 3u);
    EXPECT_EQ(WindowsPlatform::GetLastError(), 3u);
    EXPECT_EQ(WindowsPlatform::SetLastErrorFromErrno(EACCES), 5u);
    EXPECT_EQ(WindowsPlatform::GetLastError(), 5u);
    // The slot belongs to the thread and outlives the test, so it is put back to 0 for the tests
    // that follow.
    WindowsPlatform::SetLastError(0);
}

}  // namespace
