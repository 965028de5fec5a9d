/*
 * Tests the root server's file utilities, mostly against real files in the folder that TestFolder
 * provides. The delete tests choose their paths so that a refusal can be traced to one check, and
 * then look at what is left on disk. The name and time tests compare plain values and use no test
 * folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "RootServer/Files/DirectoryTreesInternal.h"
#include "RootServer/Files/FileNamesInternal.h"
#include "RootServer/Files/FileUtilities.h"
#include "RootServer/Files/TemporaryNamesInternal.h"
#include "Sharewell/Files/TestFolder.h"

namespace {

// MakeTree leaves the subfolder without write permission, so a delete has to deal with that. A
// test that keeps a tree sets its subfolder back to 0755 at the end, because removing b.txt takes
// write permission on the directory that holds it.
class RootServerFilesDeleteGuardedTest : public TestFolder {
protected:
    // A small tree with a read-only subfolder, below a folder named by `top`.
    std::string MakeTree(const std::string& top) {
        MakeDirectory(top);
        MakeDirectory(top + "/sub");
        WriteFile(top + "/a.txt", "a");
        // Written before the chmod, since a folder with mode 0555 takes no new entries from an
        // ordinary user.
        WriteFile(top + "/sub/b.txt", "b", 0444);
        ::chmod(Path(top + "/sub").c_str(), 0555);
        return top;
    }
};

TEST_F(RootServerFilesDeleteGuardedTest, DefaultGuardMatchesIgnoringCase) {
    MakeTree("x__vntdata");
    DeleteDirectoryTreeGuarded(Location("x__vntdata"));
    EXPECT_FALSE(Exists("x__vntdata"));
}

TEST_F(RootServerFilesDeleteGuardedTest, RefusedPathsStayUntouched) {
    MakeTree("__VNTData");
    MakeTree("plain");
    // Outside the guarded area, through "..", or a file: refused.
    EXPECT_THROW(DeleteDirectoryTreeGuarded(Location("plain")), DirectoryNotFoundError);
    // This path contains the guard, so it is the ".." that gets it refused; the next one passes
    // the text checks and fails because a.txt is not a directory.
    EXPECT_THROW(DeleteDirectoryTreeGuarded(Location("__VNTData\\sub\\..")), DirectoryNotFoundError);
    EXPECT_THROW(DeleteDirectoryTreeGuarded(Location("__VNTData\\a.txt")), DirectoryNotFoundError);
    EXPECT_THROW(DeleteDirectoryTreeGuarded(FileLocation()), DirectoryNotFoundError);
    EXPECT_TRUE(Exists("plain/sub/b.txt"));
    EXPECT_TRUE(Exists("__VNTData/a.txt"));
    ::chmod(Path("plain/sub").c_str(), 0755);
    ::chmod(Path("__VNTData/sub").c_str(), 0755);
}

TEST_F(RootServerFilesDeleteGuardedTest, LinkIsNeitherDeletedThroughNorFollowed) {
    MakeTree("target");
    MakeLink(Path("target"), "link__VNTData");
    // The link's own name carries the guard, so the refusal comes from the lstat check.
    EXPECT_THROW(DeleteDirectoryTreeGuarded(Location("link__VNTData")), DirectoryNotFoundError);
    MakeDirectory("box__VNTData");
    MakeLink(Path("target"), "box__VNTData/inner");
    DeleteDirectoryTreeGuarded(Location("box__VNTData"));
    EXPECT_FALSE(Exists("box__VNTData"));
    EXPECT_TRUE(Exists("target/sub/b.txt"));
    ::chmod(Path("target/sub").c_str(), 0755);
}

TEST_F(RootServerFilesDeleteGuardedTest, EmptyGuardAndCustomGuardCase) {
    MakeTree("anything");
    DeleteDirectoryTreeGuarded(Location("anything"), "");
    EXPECT_FALSE(Exists("anything"));
    MakeTree("DownloadCache");
    DeleteDirectoryTreeGuarded(Location("DownloadCache"), "downloadcache");
    EXPECT_FALSE(Exists("DownloadCache"));
    // Nothing there: nothing to do.
    EXPECT_NO_THROW(DeleteDirectoryTreeGuarded(Location("missing__VNTData")));
}

using RootServerFilesCopyTreeTest = TestFolder;

TEST_F(RootServerFilesCopyTreeTest, CopiesNestedTreeAndStopsAtExistingTarget) {
    MakeDirectory("from");
    MakeDirectory("from/d");
    WriteFile("from/one", "1");
    WriteFile("from/d/two", "22");
    // The copy creates subdirectories but not the top target, so that has to exist.
    MakeDirectory("to");
    CopyDirectoryTree(Location("from"), Location("to"));
    EXPECT_EQ(ReadFile("to/one"), "1");
    EXPECT_EQ(ReadFile("to/d/two"), "22");
    // Both names are now taken in the target, so the copy fails whichever entry the iterator gives
    // first.
    EXPECT_ANY_THROW(CopyDirectoryTree(Location("from"), Location("to")));
}

TEST(RootServerFilesFileNamesTest, IsValidFileName) {
    // The last name is refused for its bytes 0xC3 and 0xA9, the UTF-8 form of an accented letter,
    // which lie above the ASCII range.
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"report.txt", true},
        {"a b*c?", true},
        {"", false},
        {".hidden", false},
        {"a:b", false},
        {"a/b", false},
        {"a\\b", false},
        {"a|b", false},
        {"a<b>", false},
        {"q\"", false},
        {"tab\there", false},
        {"del\x7f", false},
        {"\xc3\xa9t\xc3\xa9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidFileName(ConstData(c.name)), c.valid) << c.name;
    }
}

TEST(RootServerFilesFileNamesTest, MakeLocationJoinsOnlyRelativeTexts) {
    EXPECT_EQ(MakeLocation("C:\\data", FileLocation("/base")).str(), "C:\\data");
    EXPECT_EQ(MakeLocation("/srv/data", FileLocation("/base")).str(), "/srv/data");
    EXPECT_EQ(MakeLocation("data", FileLocation("/base")).str(), "/base\\data");
    EXPECT_EQ(MakeLocation(" data", FileLocation("/base")).str(), "/base\\ data");
}

TEST(RootServerFilesFileNamesTest, CurrentDirectoryIsReadable) { EXPECT_FALSE(CurrentDirectoryLocation().IsEmpty()); }

TEST(RootServerFilesFileTimeRulesTest, RoundsDownToEvenSeconds) {
    EXPECT_EQ(RoundDownToTwoSeconds(Instant(3900000)).GetMicroseconds(), 2000000);
    EXPECT_EQ(RoundDownToTwoSeconds(Instant(4000000)).GetMicroseconds(), 4000000);
    // 5999999 microseconds are 5 whole seconds, and 5 goes down to 4.
    EXPECT_EQ(RoundDownToTwoSeconds(Instant(5999999)).GetMicroseconds(), 4000000);
    // The Unix epoch lies 11644473600 seconds after the start of 1601, counted here in units of
    // 100 ns.
    EXPECT_EQ(InstantToFileTime(Instant(0), true), 116444736000000000ULL);
}

using RootServerFilesTemporaryNamesTest = TestFolder;

TEST_F(RootServerFilesTemporaryNamesTest, NamesAreFreshAndFilesGoAway) {
    const FileLocation near = NewTemporaryPathNear(Location("target.dat"));
    EXPECT_EQ(near.GetDirectory(), Location());
    // The file that claimed the name has been unlinked, so only the name is left.
    EXPECT_FALSE(FileItem().Find(near));

    FileLocation claimed;
    ASSERT_TRUE(MakeTempFileName(claimed, "abc"));
    EXPECT_TRUE(FileItem().Find(claimed));
    EXPECT_EQ(claimed.GetLeafName().substr(0, 3), "abc");
    // MakeTempFileName leaves its file in place, outside the test folder, so the test has to
    // delete it.
    DeleteExistingFile(claimed);

    FileLocation held;
    {
        OpenTemporaryFile temporary;
        held = temporary.GetPath();
        temporary.GetFile().WriteAt(0, ConstData("data"));
        EXPECT_TRUE(FileItem().Find(held));
    }
    EXPECT_FALSE(FileItem().Find(held));
}

}  // namespace
