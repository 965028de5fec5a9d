#include "ReportIngest/Buffer/BufferDirectoryLock.h"

#include <gtest/gtest.h>

#include <optional>

#include "Sharewell/Files/TestFolder.h"

namespace {

using BufferDirectoryLockTest = TestFolder;

// A second lock on a directory is refused while the first is held (the lock
// is the open directory's, so a second one in the same process conflicts as
// one in another process does), named by its path; a missing directory is
// made; the lock leaves nothing in the directory and goes with its holder.
TEST_F(BufferDirectoryLockTest, OneHolderAtATimeAndNothingLeftInTheDirectory) {
    std::optional<BufferDirectoryLock> first(std::in_place, Location("buffer"));
    EXPECT_TRUE(Exists("buffer"));
    try {
        BufferDirectoryLock second(Location("buffer"));
        ADD_FAILURE() << "a second lock was taken";
    } catch (const BufferDirectoryInUse& error) {
        EXPECT_EQ(std::string(error.what()), "Another filling service is already working on the buffer directory " +
                                                 Path("buffer") +
                                                 "; only one may run on a buffer directory, so this one stops.");
    }
    EXPECT_EQ(EntryCount("buffer"), 0u);
    first.reset();
    EXPECT_NO_THROW(BufferDirectoryLock again(Location("buffer")));
}

// An installation that holds none of the folders above the buffer directory:
// they are made with it. One that cannot be made is said in words, naming
// the directory and the system's reason.
TEST_F(BufferDirectoryLockTest, MissingParentsAreMadeAndADirectoryThatCannotBeIsSaidInWords) {
    EXPECT_NO_THROW(BufferDirectoryLock made(Location("VNT Relay\\ReportIngestData\\BufferDir")));
    EXPECT_TRUE(Exists("VNT Relay/ReportIngestData/BufferDir"));

    WriteFile("plain", "a file where a folder should be");
    try {
        BufferDirectoryLock refused(Location("plain\\BufferDir"));
        ADD_FAILURE() << "a directory under a file was taken";
    } catch (const BufferDirectoryUnusable& error) {
        EXPECT_EQ(std::string(error.what()), "The buffer directory " + Path("plain/BufferDir") +
                                                 " cannot be made, opened or locked: Not a directory. The filling "
                                                 "service reads the reports there, so it stops.");
    }
}

}  // namespace
