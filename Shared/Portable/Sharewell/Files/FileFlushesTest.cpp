/*
 * Runs the flushes on real files in a test folder and checks what a caller can observe: the
 * outcome reported for each index, the thread it is reported on, the exceptions and the files
 * afterwards. One test covers outcomes, one a callback that throws, and one the folder functions,
 * which collect their files first and then use the same side-by-side flush.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileFlushes.h"
#include "Sharewell/Files/TestFolder.h"

class FileFlushesTest : public TestFolder {};

TEST_F(FileFlushesTest, EveryFileIsReportedOnceOnTheCallingThreadWithItsOutcome) {
    // More files than flush at once, and some that cannot be flushed.
    struct Case {
        std::string name;
        bool present;
    };
    std::vector<Case> cases;
    // With a limit of 64 this makes 192 files, so some workers must come back for another one.
    for (std::size_t i = 0; i < 3 * kSideBySideFlushes; ++i) {
        // Leaves out files 3, 10, 17 and so on, which spreads the failures among the successes.
        cases.push_back({"file" + std::to_string(i), i % 7 != 3});
    }
    cases.push_back({"missing folder/file", false});
    std::vector<FileLocation> files;
    for (const Case& c : cases) {
        if (c.present) WriteFile(c.name, "content of " + c.name);
        files.push_back(Location(c.name));
    }
    const std::thread::id caller = std::this_thread::get_id();
    // Plain counters without a lock are enough because the callback runs on this thread.
    std::vector<int> calls(files.size(), 0);
    FlushFilesSideBySide(files, [&](std::size_t index, const std::exception_ptr& failure) {
        // A failed ASSERT leaves only the lambda, not the test, but that is enough to keep the
        // indexing below in range.
        ASSERT_LT(index, files.size());
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++calls[index];
        const Case& c = cases[index];
        if (c.present) {
            EXPECT_FALSE(failure) << c.name;
            return;
        }
        ASSERT_TRUE(failure) << c.name;
        // Expects the base class, so the check holds for whichever file error the errno maps to.
        EXPECT_THROW(std::rethrow_exception(failure), FileIOError) << c.name;
    });
    // Exactly one call each: 0 would mean a lost outcome, 2 a file taken twice.
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(calls[i], 1) << cases[i].name;
    // The files are left as they were.
    for (const Case& c : cases) {
        if (c.present) {
            EXPECT_EQ(ReadFile(c.name), "content of " + c.name);
        }
    }

    // Nothing to flush: no call.
    FlushFilesSideBySide({}, [&](std::size_t, const std::exception_ptr&) { ADD_FAILURE() << "called"; });
}

TEST_F(FileFlushesTest, AFailureOfTheCallerStopsTheFlushesNotStartedAndPassesOn) {
    std::vector<FileLocation> files;
    for (std::size_t i = 0; i < 4 * kSideBySideFlushes; ++i) {
        WriteFile("file" + std::to_string(i), "x");
        files.push_back(Location("file" + std::to_string(i)));
    }
    std::size_t calls = 0;
    EXPECT_THROW(FlushFilesSideBySide(files,
                                      [&](std::size_t, const std::exception_ptr&) {
                                          ++calls;
                                          throw std::runtime_error("rename failed");
                                      }),
                 std::runtime_error);
    // After the first exception the remaining outcomes are still drained, but without a call, and
    // the exception passes on once the workers have been joined.
    EXPECT_EQ(calls, 1u);
}

TEST_F(FileFlushesTest, AFolderIsFlushedWithItsFilesOrItsErrorPassesOn) {
    MakeDirectory("site");
    MakeDirectory("site/inner");
    // Leads back to the folder that holds site. A tree walk that followed it would meet site again
    // below itself and go round.
    MakeLink("..", "site/up");
    WriteFile("site/a", "a");
    WriteFile("site/b", "b");
    WriteFile("site/inner/c", "c");
    FlushFolderFiles(Location("site"));
    // The set holds full system paths, as these are what the collecting step compares; the bare
    // name "a" would match nothing.
    FlushFolderFiles(Location("site"), {Location("site/a").GetSystemPath()});
    EXPECT_EQ(ReadFile("site/a"), "a");
    // The four entries are a, b, inner and the link up.
    EXPECT_EQ(EntryCount("site"), 4u);

    FlushFolderTree(Location("site"));
    EXPECT_EQ(ReadFile("site/inner/c"), "c");

    // A folder that is not there cannot have its entries flushed.
    EXPECT_THROW(FlushFolderFiles(Location("absent")), FileIOError);
    EXPECT_THROW(FlushFolderTree(Location("absent")), FileIOError);
}
