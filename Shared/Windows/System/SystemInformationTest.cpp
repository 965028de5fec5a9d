#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Windows/System/ExecutableDirectory.h"
#include "Windows/System/MemoryStatistics.h"

TEST(WindowsSystemInformation, ExecutableDirectoryIsTheFolderOfThisProgram) {
    char path[PATH_MAX] = {};
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    ASSERT_GT(length, 0);
    std::string expected(path, static_cast<std::size_t>(length));
    expected.erase(expected.rfind('/'));
    EXPECT_EQ(GetExecutableDirectory(), expected.c_str());
}

TEST(WindowsSystemInformation, AddressSpaceCountsAReservation) {
    const std::size_t size = 64 << 20;
    AddressSpaceStatistics before = GetAddressSpaceStatistics();
    void* reserved = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(reserved, MAP_FAILED);
    AddressSpaceStatistics during = GetAddressSpaceStatistics();
    munmap(reserved, size);

    EXPECT_GT(during.committedBytes, 0u);
    // The allocator may give back reservations of its own in between.
    EXPECT_GE(during.reservedBytes, before.reservedBytes + size / 2);
    EXPECT_GT(during.largestFreeBytes, 0u);
    EXPECT_GE(during.freeBytes, during.largestFreeBytes);
    // Every address of user space is counted once.
    EXPECT_EQ(during.committedBytes + during.reservedBytes + during.freeBytes,
              before.committedBytes + before.reservedBytes + before.freeBytes);
}

TEST(WindowsSystemInformation, MemoryFiguresAreReadWithTheirPeaks) {
    std::optional<ProcessMemoryFigures> figures = GetProcessMemoryFigures();
    ASSERT_TRUE(figures.has_value());
    EXPECT_GT(figures->virtualBytes, 0u);
    EXPECT_GT(figures->residentBytes, 0u);
    EXPECT_GE(figures->peakVirtualBytes, figures->virtualBytes);
    EXPECT_GE(figures->peakResidentBytes, figures->residentBytes);
    EXPECT_GT(figures->privateDataBytes, 0u);
}
