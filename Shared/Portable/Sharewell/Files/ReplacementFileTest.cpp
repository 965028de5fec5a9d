/*
 * Checks ReplacementFile against real files in a test folder: what the target holds before and
 * after Commit, what mode it gets, and what is left when a file is abandoned or fails. Most tests
 * put the file in an inner block, so that its destructor has run by the time the folder is
 * examined. Counting the folder's entries then shows whether a temporary file stayed behind,
 * whatever its name was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/TestSupport/UndeletableFile.h"

namespace {

// Counts files and subfolders directly in the folder, without going deeper; the iterator itself
// leaves out "." and "..".
std::size_t EntriesIn(const std::string& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

}  // namespace

class ReplacementFileTest : public TestFolder {};

TEST_F(ReplacementFileTest, TheTargetChangesOnlyAtCommit) {
    WriteFile("target", "old content");
    {
        ReplacementFile file(Location("target"));
        // rfind with start 0 can match only at the very front, so this is a test of the prefix.
        EXPECT_EQ(file.GetTemporaryPath().GetLeafName().rfind("__t", 0), 0u);
        FileWriter(file.GetFile(), 0).Write(ConstData("new content"));
        // Read while the new bytes are already written, to show that they went to another file.
        EXPECT_EQ(ReadFile("target"), "old content");
        file.Commit();
    }
    EXPECT_EQ(ReadFile("target"), "new content");
    EXPECT_EQ(std::filesystem::status(Path("target")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    // One entry means that the temporary name went away with the rename and was not copied from.
    EXPECT_EQ(EntriesIn(Path()), 1u);
}

TEST_F(ReplacementFileTest, AbandonedWritesLeaveNothingBehind) {
    {
        ReplacementFile file(Location("never"));
        FileWriter(file.GetFile(), 0).Write(ConstData("partial"));
    }
    // Neither the temporary file nor the target exists, since the target was never there and
    // Commit was never called.
    EXPECT_EQ(EntriesIn(Path()), 0u);
}

TEST_F(ReplacementFileTest, AnAbandonedFileThatCannotBeDeletedIsLogged) {
    LogCapture critical({"critical"});
    std::string temporary;
    {
        // Declared first because locals are destroyed in reverse order: the file's destructor
        // tries its delete while the hold is still on. It is filled only later, as it needs the
        // temporary path.
        std::optional<test_support::UndeletableFile> undeletable;  // outlives the file
        ReplacementFile file(Location("never"));
        temporary = file.GetTemporaryPath().GetSystemPath();
        undeletable.emplace(temporary);
        // Without a working hold the delete would succeed and nothing would be logged, so the test
        // is skipped.
        if (!undeletable->Holds()) GTEST_SKIP() << "no way to keep a file from being deleted here";
    }
    // The line goes on after the colon with the reason for the failure, which is left unchecked.
    EXPECT_TRUE(critical.HasLineStartingWith("Could not delete the unfinished file " + temporary + ": "))
        << testing::PrintToString(critical.Lines());
    // The hold ended with the block, so the leftover can be removed now.
    std::filesystem::remove(temporary);
}

TEST_F(ReplacementFileTest, ReplaceFileContentsLeavesNoPartOnAFailure) {
    WriteFile("list", "old");
    ReplaceFileContents(Location("list"), ConstData("new contents"));
    EXPECT_EQ(ReadFile("list"), "new contents");
    // A target that is a directory cannot be replaced: nothing beside it stays.
    std::filesystem::create_directory(Path("folder"));
    // The bytes are written without trouble and the failure comes at the rename, as a file cannot
    // be renamed over a directory. The exception destroys the uncommitted file, which takes its
    // temporary name with it.
    EXPECT_THROW(ReplaceFileContents(Location("folder"), ConstData("x")), FileIOError);
    EXPECT_EQ(EntriesIn(Path()), 2u) << "only the list and the folder";
}

// The mode holds from the file's creation, before a byte of a secret is in
// it; a fixed temporary name takes over what an older run left there.
TEST_F(ReplacementFileTest, TheOptionsGiveTheModeTheTemporaryNameAndTheFolderFlush) {
    struct Case {
        const char* name;
        mode_t mode;
        bool fixedTemporary;
        bool flushFolder;
    };
    const Case cases[] = {
        {"private", 0600, false, false},
        {"shared", 0644, false, true},
        {"listed", 0600, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplacementFile::Options options{.mode = c.mode, .flushFolder = c.flushFolder};
        const std::string temporaryName = std::string("~") + c.name;
        if (c.fixedTemporary) {
            // Longer than the 8 bytes of "new text" on purpose: if the old file were not emptied,
            // its tail would still follow the new text.
            WriteFile(temporaryName, "left by an older run, longer than the new text");
            // Differs from the 0600 this case asks for, so the check below shows that an existing
            // file is given the new mode too.
            std::filesystem::permissions(Path(temporaryName), std::filesystem::perms(0666));
            options.temporary = Location(temporaryName);
        }
        {
            // The mode is read before the first write.
            ReplacementFile file(Location(c.name), options);
            EXPECT_EQ(std::filesystem::status(file.GetTemporaryPath().GetSystemPath()).permissions() &
                          std::filesystem::perms::all,
                      std::filesystem::perms(c.mode));
            if (c.fixedTemporary) {
                EXPECT_EQ(file.GetTemporaryPath().GetSystemPath(), Path(temporaryName));
            }
            FileWriter(file.GetFile(), 0).Write(ConstData("new text"));
            file.Commit();
        }
        EXPECT_EQ(ReadFile(c.name), "new text");
        EXPECT_EQ(std::filesystem::status(Path(c.name)).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms(c.mode));
        // Tells something only for "listed", where the fixed name existed; the other cases never
        // make this name, and the count after the loop covers their temporary files.
        EXPECT_FALSE(std::filesystem::exists(Path(temporaryName)));
    }
    // The three targets, one for each case.
    EXPECT_EQ(EntriesIn(Path()), 3u);
}

TEST_F(ReplacementFileTest, AnUnnamedFileHasNoNameUntilItsCommit) {
    struct Case {
        const char* name;
        bool targetExists;
        bool commit;
    };
    const Case cases[] = {
        {"new target", false, true},
        {"existing target", true, true},
        {"abandoned", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so a file left by the one before cannot affect
        // the counts.
        std::filesystem::remove_all(Path("site"));
        MakeDirectory("site");
        if (c.targetExists) WriteFile("site/target", "old content");
        // 1 when the target exists already, else 0.
        const std::size_t before = EntriesIn(Path("site"));
        {
            ReplacementFile file(
                Location("site/target"),
                ReplacementFile::Options{.flush = ReplacementFile::Flush::Deferred, .mode = 0640, .unnamed = true});
            // Holds only where the file system can make unnamed files; elsewhere the constructor
            // falls back to a temporary name and this fails.
            EXPECT_TRUE(file.IsUnnamed());
            EXPECT_TRUE(file.GetTemporaryPath().IsEmpty());
            FileWriter(file.GetFile(), 0).Write(ConstData("new content"));
            // Ends the writing but keeps the descriptor open, which Commit needs to link the file
            // in. Commit's own call to Close then returns at once.
            file.Close();
            // Written and closed for writing, it is still nowhere in the folder.
            EXPECT_EQ(EntriesIn(Path("site")), before);
            if (c.targetExists) {
                EXPECT_EQ(ReadFile("site/target"), "old content");
            }
            if (c.commit) file.Commit();
        }
        EXPECT_EQ(ReadFile("site/target"), c.commit ? "new content" : "old content");
        if (c.commit) {
            // 0640 is not the default mode, so it must come from the options. The abandoned case
            // is left out, as its target is still the old file.
            EXPECT_EQ(Mode("site/target"), 0640u);
        }
        // For the existing target this also shows that the extra name used to replace it is gone.
        EXPECT_EQ(EntriesIn(Path("site")), 1u);
    }
}
