// Creating and deleting directories, deleting, moving and copying files, and
// temporary files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/DirectoryOperationsInternal.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileOperationsInternal.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

using FilesDirectories = TestFolder;

// Only the last folder of a path is made. An existing directory is accepted, but a file holding
// the name is an error, as is an empty location.
TEST_F(FilesDirectories, EnsureDirectoryExistsMakesOneLevel) {
    EnsureDirectoryExists(Location("new"));
    EXPECT_TRUE(FileItem::FileItemAt(Location("new")).IsDirectory());
    EnsureDirectoryExists(Location("new"));  // already there: nothing happens
    CreateDirectoryOneLevel(Location("new\\inner\\"));
    EXPECT_TRUE(Exists("new/inner"));
    try {
        EnsureDirectoryExists(Location("missing\\child"));
        FAIL() << "made a parent";
    } catch (const DirectoryNotFoundError& error) {
        // 3 is the Win32 code for a path that was not found, as opposed to 2 for a missing file:
        // the parent is what is absent.
        EXPECT_EQ(error.GetCode(), 3u);
    }
    EXPECT_FALSE(Exists("missing"));
    WriteFile("file", "");
    EXPECT_THROW(EnsureDirectoryExists(Location("file")), DirectoryNotFoundError);
    EXPECT_THROW(EnsureDirectoryExists(FileLocation()), DirectoryNotFoundError);
}

// Unlike EnsureDirectoryExists, CreateNewDirectory treats an existing directory as a failure, so a
// caller that gets through knows it made the folder itself.
TEST_F(FilesDirectories, CreateNewAndRemoveEmpty) {
    CreateNewDirectory(Location("d"));
    EXPECT_TRUE(Exists("d"));
    EXPECT_THROW(CreateNewDirectory(Location("d")), DirectoryNotFoundError);
    EXPECT_THROW(CreateNewDirectory(FileLocation()), DirectoryNotFoundError);
    EXPECT_THROW(CreateNewDirectory(Location("nodir\\d")), DirectoryNotFoundError);
    WriteFile("d/f", "");
    try {
        RemoveEmptyDirectory(Location("d"));
        FAIL() << "removed a directory that is not empty";
    } catch (const FileIOError& error) {
        // 145 is the Win32 code for a directory that is not empty. Once the file in it is
        // unlinked, the same call succeeds.
        EXPECT_EQ(error.GetCode(), 145u);
    }
    ::unlink(Path("d/f").c_str());
    RemoveEmptyDirectory(Location("d"));
    EXPECT_FALSE(Exists("d"));
    EXPECT_THROW(RemoveEmptyDirectory(Location("d")), FileIOError);
}

// A tree with read-only parts and links that lead out of it.
class FilesTreeDelete : public TestFolder {
protected:
    // The base set-up comes first because everything here is made inside its folder. The "outside"
    // entries sit next to the tree, where a delete that followed a link would reach them.
    void SetUp() override {
        TestFolder::SetUp();
        MakeDirectory("outside");
        WriteFile("outside/keep.txt", "keep me");
        WriteFile("outsideFile.txt", "keep me too");
        MakeDirectory("tree");
        MakeDirectory("tree/a");
        MakeDirectory("tree/a/b");
        WriteFile("tree/a/b/deep.txt", "deep");
        WriteFile("tree/readonly.txt", "ro", 0444);
        // Mode 0555 lacks the owner's write bit, and removing an entry needs write permission on
        // its folder. For an ordinary user a tree delete therefore has to deal with this folder's
        // mode before inner.txt can go. The read-only file above needs no such step, as its own
        // mode does not stop an unlink.
        MakeDirectory("tree/lockedDir", 0555);
        WriteFile("tree/lockedDir/inner.txt", "x");
        ::chmod(Path("tree/lockedDir").c_str(), 0555);
        // The links cover a directory at the top of the tree, the same directory one level deeper,
        // a file, and a target that does not exist. The last one cannot be looked through, so a
        // delete that asks for the target's status would stumble on it.
        MakeLink(Path("outside"), "tree/linkToDirectory");
        MakeLink(Path("outside"), "tree/a/linkToDirectoryDeeper");
        MakeLink(Path("outsideFile.txt"), "tree/linkToFile");
        MakeLink(Path("nowhere"), "tree/dangling");
    }

    void ExpectOutsideIntact() {
        EXPECT_EQ(ReadFile("outside/keep.txt"), "keep me");
        EXPECT_EQ(ReadFile("outsideFile.txt"), "keep me too");
        // The count also catches an entry that was added to the outside folder, which the two
        // content checks would miss.
        EXPECT_EQ(EntryCount("outside"), 1u);
    }
};

TEST_F(FilesTreeDelete, RemovesLinksButNotWhatTheyPointTo) {
    DeleteDirectoryTree(Location("tree"));
    EXPECT_FALSE(Exists("tree"));
    ExpectOutsideIntact();
}

TEST_F(FilesTreeDelete, ContentsGoTheFolderStays) {
    DeleteDirectoryContents(Location("tree"));
    EXPECT_TRUE(Exists("tree"));
    // The folder itself must survive, while the read-only file, the locked folder and all four
    // links in it must be gone.
    EXPECT_EQ(EntryCount("tree"), 0u);
    ExpectOutsideIntact();
}

// A link given as the root is refused rather than removed, so neither the link nor the folder
// behind it changes.
TEST_F(FilesTreeDelete, ARootThatIsALinkIsRefused) {
    MakeLink(Path("outside"), "rootLink");
    EXPECT_THROW(DeleteDirectoryTree(Location("rootLink")), DirectoryNotFoundError);
    EXPECT_THROW(DeleteDirectoryTree(Location("rootLink\\")), DirectoryNotFoundError);
    // Building the location straight from the text keeps the trailing slash, which a join would
    // trim from the name. POSIX resolves a link followed by a slash to the directory it points to,
    // so a plain lstat of this text would not see a link.
    EXPECT_THROW(DeleteDirectoryTree(FileLocation(Path("rootLink/"))), DirectoryNotFoundError);
    EXPECT_THROW(DeleteDirectoryContents(Location("rootLink")), DirectoryNotFoundError);
    EXPECT_TRUE(Exists("rootLink"));
    ExpectOutsideIntact();
}

// A missing entry, a plain file and an empty location all raise the same error type, so callers
// need one handler for "no such directory".
TEST_F(FilesTreeDelete, NotADirectory) {
    EXPECT_THROW(DeleteDirectoryTree(Location("absent")), DirectoryNotFoundError);
    EXPECT_THROW(DeleteDirectoryTree(Location("outsideFile.txt")), DirectoryNotFoundError);
    EXPECT_THROW(DeleteDirectoryTree(FileLocation()), DirectoryNotFoundError);
    EXPECT_THROW(DeleteDirectoryContents(Location("absent")), DirectoryNotFoundError);
    ExpectOutsideIntact();
}

// Only the named subtree goes and its sibling stays. The subtree holds linkToDirectoryDeeper, so
// the check of the outside folder matters here too.
TEST_F(FilesTreeDelete, BackslashSeparatedLocation) {
    DeleteDirectoryTree(Location("tree\\a"));
    EXPECT_FALSE(Exists("tree/a"));
    EXPECT_TRUE(Exists("tree/readonly.txt"));
    ExpectOutsideIntact();
}

using FilesDeletes = TestFolder;

TEST_F(FilesDeletes, DeleteExistingFile) {
    // Mode 0444 shows that the read-only mark does not stop the delete: unlink asks for write
    // permission on the folder, not on the file.
    WriteFile("f", "", 0444);
    DeleteExistingFile(Location("f"));
    EXPECT_FALSE(Exists("f"));
    EXPECT_THROW(DeleteExistingFile(Location("f")), FileNotFoundError);
    MakeDirectory("d");
    // The status look finds the directory and reports it as a file that was not found, before any
    // unlink is tried.
    EXPECT_THROW(DeleteExistingFile(Location("d")), FileNotFoundError);
    EXPECT_TRUE(Exists("d"));
    WriteFile("target", "t");
    MakeLink(Path("target"), "link");
    // The look uses lstat and unlink works on the link itself, so the target keeps its content.
    DeleteExistingFile(Location("link"));
    EXPECT_FALSE(Exists("link"));
    EXPECT_EQ(ReadFile("target"), "t");
}

TEST_F(FilesDeletes, DeleteFileOrDirectoryIfPresent) {
    DeleteFileOrDirectoryIfPresent(Location("absent"));
    // Here the parent is missing as well. The look fails with ENOENT just as for a plain missing
    // name, and that counts as nothing to delete.
    DeletePath(Location("absent\\deeper"));
    WriteFile("f", "");
    DeleteFileOrDirectoryIfPresent(Location("f"));
    EXPECT_FALSE(Exists("f"));
    MakeDirectory("empty");
    DeleteFileOrDirectoryIfPresent(Location("empty"));
    EXPECT_FALSE(Exists("empty"));
    MakeDirectory("full");
    WriteFile("full/x", "");
    try {
        DeleteFileOrDirectoryIfPresent(Location("full"));
        FAIL() << "deleted a full directory";
    } catch (const FileIOError& error) {
        // rmdir refuses a folder that still has entries, so this call cannot remove a tree by
        // accident; its file must still be there afterwards.
        EXPECT_EQ(error.GetCode(), 145u);
    }
    EXPECT_TRUE(Exists("full/x"));
}

TEST_F(FilesDeletes, DeleteFileByName) {
    WriteFile("f", "");
    EXPECT_EQ(DeleteFileByName(Path("f").c_str()), 0);
    EXPECT_EQ(DeleteFileByName(Path("f").c_str()), -1);
    // 2 is the Win32 code for a missing file. This function does not throw, so the last error is
    // the only place where the reason can be read.
    EXPECT_EQ(WindowsPlatform::GetLastError(), 2u);
    MakeDirectory("d");
    EXPECT_EQ(DeleteFileByName(Path("d").c_str()), -1);
    // Null becomes the empty location, which is turned down before unlink is called.
    EXPECT_EQ(DeleteFileByName(nullptr), -1);
}

using FilesMoves = TestFolder;

TEST_F(FilesMoves, ReplacingOverwritesAnExistingFile) {
    WriteFile("source", "new", 0444);
    WriteFile("target", "old content", 0444);
    MoveFileReplacing(Location("source"), Location("target"));
    EXPECT_FALSE(Exists("source"));
    EXPECT_EQ(ReadFile("target"), "new");
    // rename moves the file itself, so its mode comes along without any copying, and the read-only
    // target does not stand in the way.
    EXPECT_EQ(Mode("target"), 0444u);
    MoveFileReplacing(Location("target"), Location("fresh"));
    EXPECT_EQ(ReadFile("fresh"), "new");
}

TEST_F(FilesMoves, ReplacingRefusesADirectoryTargetAndAMissingSource) {
    WriteFile("source", "s");
    MakeDirectory("dir");
    // The target's type is checked before the rename, which gives this case its own error type;
    // the source and the folder must be left as they were.
    EXPECT_THROW(MoveFileReplacing(Location("source"), Location("dir")), DirectoryFoundError);
    EXPECT_EQ(ReadFile("source"), "s");
    EXPECT_EQ(EntryCount("dir"), 0u);
    EXPECT_THROW(MoveFileReplacing(Location("absent"), Location("x")), FileNotFoundError);
    // Empty names are refused before the source is looked up, hence FileMoveError and not
    // FileNotFoundError.
    EXPECT_THROW(MoveFileReplacing(FileLocation(), Location("x")), FileMoveError);
    EXPECT_THROW(MoveFileReplacing(Location("source"), FileLocation()), FileMoveError);
    // The source exists, so the source check passes and the rename then fails on the missing
    // folder. That is a failed move, not a missing file.
    EXPECT_THROW(MoveFileReplacing(Location("source"), Location("nodir\\x")), FileMoveError);
    EXPECT_EQ(ReadFile("source"), "s");
}

TEST_F(FilesMoves, NewNeverReplaces) {
    WriteFile("source", "s", 0444);
    WriteFile("target", "t");
    try {
        MoveFileNew(Location("source"), Location("target"));
        FAIL() << "replaced the target";
    } catch (const FileFoundError& error) {
        // 80 is the Win32 code for a file that already exists. It is set after the rename has been
        // refused and a look at the target has found an entry.
        EXPECT_EQ(error.GetCode(), 80u);
    }
    EXPECT_EQ(ReadFile("target"), "t");
    EXPECT_EQ(ReadFile("source"), "s");
    MakeDirectory("dir");
    // An entry of any type at the target blocks the move, so a directory raises FileFoundError
    // here, where MoveFileReplacing raises DirectoryFoundError.
    EXPECT_THROW(MoveFileNew(Location("source"), Location("dir")), FileFoundError);
    MoveFileNew(Location("source"), Location("moved"));
    EXPECT_FALSE(Exists("source"));
    EXPECT_EQ(ReadFile("moved"), "s");
    EXPECT_EQ(Mode("moved"), 0444u);
    // The rename fails first, and the look at the source that follows tells that it is gone.
    EXPECT_THROW(MoveFileNew(Location("source"), Location("other")), FileNotFoundError);
    EXPECT_THROW(MoveFileNew(Location("moved"), FileLocation()), FileMoveError);
}

// A folder on another file system, when the machine has one (/dev/shm is
// usually a tmpfs of its own), to move across.
class FilesMovesAcrossFileSystems : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        struct stat here {};
        struct stat there {};
        // The folder is made inside the try block because its constructor throws when /dev/shm
        // cannot be used; the test is then skipped, not failed.
        try {
            otherFolder_.emplace("filestest", "/dev/shm");
        } catch (const std::runtime_error&) {
            GTEST_SKIP() << "no /dev/shm";
        }
        other_ = otherFolder_->Path();
        ::stat(root_.c_str(), &here);
        ::stat(other_.c_str(), &there);
        // On one device the rename would simply succeed and the copying path would go untested, so
        // equal device numbers skip the test.
        if (here.st_dev == there.st_dev) {
            GTEST_SKIP() << "/dev/shm is on the same file system";
        }
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp. Resetting an optional that was never filled
        // does nothing, so both ways out of SetUp end here correctly.
        otherFolder_.reset();
        TestFolder::TearDown();
    }
    FileLocation Other(const char* name) const { return FileLocation::FileLocationJoin(FileLocation(other_), name); }

    // An optional lets the folder be made during SetUp, where a failure can become a skip, and be
    // removed at a chosen moment in TearDown.
    std::optional<test_support::TemporaryFolder> otherFolder_;
    std::string other_;
};

TEST_F(FilesMovesAcrossFileSystems, CopiesAndDeletesTheSource) {
    WriteFile("source", "payload", 0444);
    WriteFile("second", "second");
    WriteFile("old", "old");
    // The join puts a "\" before the name, so the system form is needed for the direct stat calls
    // below.
    std::string elsewhere = Other("target").GetSystemPath();
    // The rename fails with EXDEV and the move goes on as copy and unlink. The mode is set on the
    // descriptor after the bytes are written, so a source with mode 0444 can still be copied and
    // the copy ends up with 0444.
    MoveFileReplacing(Location("source"), Other("target"));
    EXPECT_FALSE(Exists("source"));
    struct stat status {};
    ASSERT_EQ(::stat(elsewhere.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0444u);

    // The copy is written to a temporary file next to "old" and renamed over it, so this step
    // covers the replacing branch on the way back.
    MoveFileReplacing(Other("target"), Location("old"));  // and back, over an existing file
    EXPECT_EQ(ReadFile("old"), "payload");
    EXPECT_NE(::stat(elsewhere.c_str(), &status), 0);

    MoveFileNew(Location("second"), Other("second"));
    EXPECT_FALSE(Exists("second"));
    // The target is looked at before the cross-device case is handled, so an existing file is
    // reported without starting a copy.
    EXPECT_THROW(MoveFileNew(Location("old"), Other("second")), FileFoundError);
}

using FilesCopies = TestFolder;

// The read-only mark of the target is cleared before the copy, and the final mode comes from the
// source: 0444 becomes 0644 here, and 0444 again after the copy of readonlySource.
TEST_F(FilesCopies, ReplacingClearsTheReadOnlyTargetAndTakesTheSourceMode) {
    WriteFile("source", "fresh content", 0644);
    WriteFile("target", "stale", 0444);
    CopyFileReplacing(Location("source"), Location("target"));
    EXPECT_EQ(ReadFile("target"), "fresh content");
    EXPECT_EQ(Mode("target"), 0644u);
    EXPECT_EQ(ReadFile("source"), "fresh content");
    // Only source and target may remain. A third entry would be the temporary file that the copy
    // is written to before the rename.
    EXPECT_EQ(EntryCount(), 2u) << "no temporary file left behind";

    WriteFile("readonlySource", "ro", 0444);
    CopyFileReplacing(Location("readonlySource"), Location("target"));
    EXPECT_EQ(ReadFile("target"), "ro");
    EXPECT_EQ(Mode("target"), 0444u);
    // With no target there is no mark to clear; the copy still goes through a temporary file and a
    // rename.
    CopyFileReplacing(Location("source"), Location("brandNew"));
    EXPECT_EQ(ReadFile("brandNew"), "fresh content");
}

TEST_F(FilesCopies, ReplacingALinkReplacesTheLinkOnly) {
    WriteFile("source", "new");
    WriteFile("linked", "untouched");
    MakeLink(Path("linked"), "link");
    // The status is taken with lstat, so the link is not a regular file and no mode is changed
    // through it. The rename then puts a regular file in the link's place.
    CopyFileReplacing(Location("source"), Location("link"));
    EXPECT_EQ(ReadFile("linked"), "untouched");
    EXPECT_FALSE(FileItem::FileItemAt(Location("link")).IsSymbolicLink());
    EXPECT_EQ(ReadFile("link"), "new");
}

TEST_F(FilesCopies, Failures) {
    WriteFile("source", "s");
    MakeDirectory("dir");
    EXPECT_THROW(CopyFileReplacing(FileLocation(), Location("t")), FileCopyError);
    EXPECT_THROW(CopyFileReplacing(Location("source"), FileLocation()), FileCopyError);
    EXPECT_THROW(CopyFileReplacing(Location("absent"), Location("t")), FileCopyError);
    EXPECT_THROW(CopyFileReplacing(Location("source"), Location("dir")), FileCopyError);
    // A directory can be opened for reading, so it is the status check after the open that refuses
    // it as a source.
    EXPECT_THROW(CopyFileReplacing(Location("dir"), Location("t")), FileCopyError);
    // The temporary file cannot be made in a missing folder; its error is caught, and its code
    // comes back inside a FileCopyError.
    EXPECT_THROW(CopyFileReplacing(Location("source"), Location("nodir\\t")), FileCopyError);
    EXPECT_THROW(CopyFileNew(Location("absent"), Location("t")), FileCopyError);
    // The source is opened and checked before anything is created at the target, so a bad source
    // leaves no empty file behind.
    EXPECT_FALSE(Exists("t"));
    EXPECT_EQ(EntryCount("dir"), 0u);
}

TEST_F(FilesCopies, NewNeverReplacesAndKeepsTimes) {
    WriteFile("source", "s", 0640);
    // A time well in the past shows that the copy takes over the source's time; a copy stamped
    // with the current time would fail the check below.
    const timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("source").c_str(), times, 0), 0);
    WriteFile("target", "t");
    try {
        CopyFileNew(Location("source"), Location("target"));
        FAIL() << "replaced the target";
    } catch (const FileCopyError& error) {
        // The target is opened with O_EXCL, so the system itself refuses an existing file, and its
        // old content is not touched.
        EXPECT_EQ(error.GetCode(), 80u);
    }
    EXPECT_EQ(ReadFile("target"), "t");
    CopyFileNew(Location("source"), Location("copy"));
    EXPECT_EQ(ReadFile("copy"), "s");
    // The new file is opened with 0600 and gets the source's mode only after its content is
    // written, so the umask does not alter the 0640.
    EXPECT_EQ(Mode("copy"), 0640u);
    // Instant counts microseconds here, so the 1500000000 seconds set above are multiplied by
    // 1000000.
    EXPECT_EQ(FileItem::FileItemAt(Location("copy")).GetLastWriteTime(), Instant(1500000000LL * 1000000));
    EXPECT_THROW(CopyFileNew(Location("source"), FileLocation()), FileCopyError);
}

// Only the owner's write bit changes: 0664 without 0200 is 0464, with the group still able to
// write, and setting the bit again restores 0664.
TEST_F(FilesCopies, SetFileReadOnly) {
    WriteFile("f", "", 0664);
    SetFileReadOnly(Location("f"), true);
    EXPECT_EQ(Mode("f"), 0464u);
    SetFileReadOnly(Location("f"), false);
    EXPECT_EQ(Mode("f"), 0664u);
    EXPECT_THROW(SetFileReadOnly(Location("absent"), true), FileNotFoundError);
}

using FilesTemporary = TestFolder;

// Copies share one file on disk, and it is deleted when the last of them goes. The location is
// kept outside the block so that it can be looked up after that.
TEST_F(FilesTemporary, FileSharedByCopiesGoesWithTheLast) {
    FileLocation location;
    {
        TemporaryFile first = TemporaryFile::TemporaryFileIn(Location());
        location = first.GetLocation();
        EXPECT_TRUE(location.GetDirectory() == Location());
        const std::string leaf = location.GetLeafName();
        EXPECT_EQ(leaf.substr(0, 3), "van");
        EXPECT_EQ(leaf.substr(leaf.size() - 4), ".tmp");
        EXPECT_EQ(FileItem::FileItemAt(location).GetSize(), 0u);
        {
            TemporaryFile copy = first;
            TemporaryFile moved = std::move(copy);
            EXPECT_TRUE(moved.GetLocation() == location);
        }
        // Two further holders have gone by now, one of them moved from, but the first still keeps
        // the file.
        EXPECT_TRUE(FileItem::FileItemAt(location).IsFound());
    }
    EXPECT_FALSE(FileItem::FileItemAt(location).IsFound());
}

TEST_F(FilesTemporary, AssignmentReleasesTheOldFile) {
    TemporaryFile a = TemporaryFile::TemporaryFileIn(Location());
    TemporaryFile b = TemporaryFile::TemporaryFileIn(Location());
    const FileLocation first = a.GetLocation();
    EXPECT_TRUE(FileLocation::Differs(first, b.GetLocation()));
    // The assignment drops the only holder of the first file, which must vanish at once, while
    // both objects now share the second.
    a = b;
    EXPECT_FALSE(FileItem::FileItemAt(first).IsFound());
    EXPECT_TRUE(FileItem::FileItemAt(b.GetLocation()).IsFound());
    // An assignment that released the old file before taking the new one would delete it here.
    a = a;  // NOLINT: self-assignment keeps the file
    EXPECT_TRUE(FileItem::FileItemAt(a.GetLocation()).IsFound());
}

TEST_F(FilesTemporary, DeletedFileIsNoError) {
    WriteFile("neighbour.txt", "stays");
    {
        TemporaryFile file = TemporaryFile::TemporaryFileIn(Location());
        const TemporaryFile copy = file;
        // The file is removed behind the back of both holders. Success also proves that it existed
        // on disk from the start and was not just a reserved name.
        ASSERT_EQ(::unlink(file.GetLocation().GetSystemPath().c_str()), 0) << "the file was made at once";
        EXPECT_FALSE(FileItem::FileItemAt(file.GetLocation()).IsFound());
    }
    // The last copy found nothing to delete, went quietly and touched nothing else.
    EXPECT_EQ(EntryCount(), 1u);
    EXPECT_EQ(ReadFile("neighbour.txt"), "stays");
}

TEST_F(FilesTemporary, FolderFailuresAreFileErrors) {
    // The failure shows up when the object is made, so a caller does not get hold of a temporary
    // file that has no folder.
    EXPECT_THROW(TemporaryFile::TemporaryFileIn(Location("absent")), DirectoryNotFoundError);
    EXPECT_THROW(UniqueFileNameIn(Location("absent")), FileIOError);
}

TEST_F(FilesTemporary, DefaultsToTheSystemTemporaryDirectory) {
    TemporaryFile file;
    EXPECT_TRUE(file.GetLocation().GetDirectory() == SystemTemporaryDirectory());
    const FileLocation name = UniqueTempFileName();
    EXPECT_TRUE(name.GetDirectory() == SystemTemporaryDirectory());
    // Only the name is handed out, so whoever uses it has to create the file.
    EXPECT_FALSE(FileItem::FileItemAt(name).IsFound());
}

TEST_F(FilesTemporary, UniqueNamesAreFreeAndDistinct) {
    const FileLocation first = UniqueFileNameIn(Location());
    const FileLocation second = UniqueFileNameIn(Location());
    // Neither call leaves a file, so the second cannot tell from the folder that the first name
    // was handed out; the names must differ all the same.
    EXPECT_TRUE(FileLocation::Differs(first, second));
    EXPECT_TRUE(first.GetDirectory() == Location());
    EXPECT_EQ(EntryCount(), 0u) << "only the names are returned";
}

TEST_F(FilesTemporary, DirectoryGoesWithItsContent) {
    FileLocation location;
    {
        TemporaryDirectory directory = TemporaryDirectory::TemporaryDirectoryIn(Location());
        location = directory.GetLocation();
        // The copy shares the folder with the original, and both go at the end of the block; the
        // folder must be removed once, without an error from the other holder.
        TemporaryDirectory copy = directory;
        EnsureDirectoryExists(FileLocation::FileLocationJoin(location, "inner"));
        // The helper takes names relative to the test folder, so the leaf name leads back into the
        // temporary directory. With a file two levels down, removing just an empty directory would
        // not be enough.
        WriteFile(location.GetLeafName() + "/inner/file", "x");
    }
    EXPECT_FALSE(FileItem::FileItemAt(location).IsFound());
    EXPECT_EQ(EntryCount(), 0u);
}

}  // namespace
