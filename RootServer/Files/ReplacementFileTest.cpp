/*
 * Checks the replacement of a file from the outside, by reading the target and counting what is
 * left in the test folder. One test commits, the others let the object go without a commit. Since
 * the temporary file lies in the same folder as the target, a leftover would show up in the count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "RootServer/Files/ReplacementFile.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/TestSupport/UndeletableFile.h"

namespace {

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
        // Unique names keep just the first three characters of the prefix, here "__t" from
        // "__temporary".
        EXPECT_EQ(file.GetTemporaryPath().GetLeafName().rfind("__t", 0), 0u);
        FileWriter(file.GetFile(), 0).Write(ConstData("new content"));
        EXPECT_EQ(ReadFile("target"), "old content");
        file.Commit();
    }
    EXPECT_EQ(ReadFile("target"), "new content");
    EXPECT_EQ(std::filesystem::status(Path("target")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    // One entry means the temporary file became the target and did not stay beside it.
    EXPECT_EQ(EntriesIn(Path()), 1u);
}

TEST_F(ReplacementFileTest, AbandonedWritesLeaveNothingBehind) {
    {
        ReplacementFile file(Location("never"));
        FileWriter(file.GetFile(), 0).Write(ConstData("partial"));
    }
    EXPECT_EQ(EntriesIn(Path()), 0u);
}

TEST_F(ReplacementFileTest, AnAbandonedFileThatCannotBeDeletedIsLogged) {
    LogCapture critical({"critical"});
    std::string temporary;
    {
        std::optional<test_support::UndeletableFile> undeletable;  // outlives the file
        ReplacementFile file(Location("never"));
        temporary = file.GetTemporaryPath().GetSystemPath();
        // The path is known only once the file object exists, which is why the holder is an
        // optional filled here.
        undeletable.emplace(temporary);
        if (!undeletable->Holds()) GTEST_SKIP() << "no way to keep a file from being deleted here";
    }
    EXPECT_TRUE(critical.HasLineStartingWith("Could not delete the unfinished file " + temporary + ": "))
        << testing::PrintToString(critical.Lines());
    std::filesystem::remove(temporary);
}
