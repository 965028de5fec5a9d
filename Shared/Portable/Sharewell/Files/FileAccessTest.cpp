// Looking files up, walking folders, and reading and writing open files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileTimes.h"
#include "Sharewell/Files/FileTimesInternal.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/FolderEntries.h"
#include "Sharewell/Files/FolderEntriesInternal.h"
#include "Sharewell/Files/PushBackDataReader.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Files/WholeFilesInternal.h"
#include "Sharewell/SystemError/LastError.h"

namespace {

using FilesItem = TestFolder;

void SetModificationTime(const std::string& path, time_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST_F(FilesItem, FindsAFileAndTellsItsProperties) {
    WriteFile("data.bin", std::string(1234, 'x'));
    SetModificationTime(Path("data.bin"), 1700000000, 250000000);
    FileItem item;
    ASSERT_TRUE(item.Find(Location("data.bin")));
    EXPECT_EQ(item.GetName(), "data.bin");
    EXPECT_TRUE(item.IsFile());
    EXPECT_FALSE(item.IsDirectory());
    EXPECT_FALSE(item.IsReadOnly());
    EXPECT_FALSE(item.IsSymbolicLink());
    EXPECT_EQ(item.GetSize(), 1234u);
    EXPECT_EQ(item.GetLastWriteTime(), Instant(1700000000LL * 1000000 + 250000));
    EXPECT_TRUE(item.GetLocation() == Location("data.bin"));
}

TEST_F(FilesItem, DirectoriesAndMissingEntries) {
    MakeDirectory("sub");
    const FileItem directory = FileItem::FileItemAt(Location("sub"));
    EXPECT_TRUE(directory.IsFound());
    EXPECT_FALSE(directory.IsFile());
    EXPECT_TRUE(directory.IsDirectory());

    FileItem missing;
    EXPECT_FALSE(missing.Find(Location("absent")));
    EXPECT_EQ(WindowsPlatform::GetLastError(), 2u);
    EXPECT_FALSE(missing.Find(Location("absent\\deeper")));
    EXPECT_EQ(WindowsPlatform::GetLastError(), 3u);
    EXPECT_THROW(missing.GetSize(), FileItemError);
    EXPECT_THROW(missing.GetLastWriteTime(), FileItemError);
    EXPECT_THROW(missing.IsFile(), FileItemError);
    EXPECT_THROW(missing.SetLastWriteTime(Instant()), FileItemError);
    EXPECT_THROW(missing.ApplyLastWriteTime(), FileItemError);
    try {
        missing.GetName();
    } catch (const FileItemError& error) {
        EXPECT_EQ(error.GetCode(), 0u);
    }
}

TEST_F(FilesItem, ExistsLooksAgain) {
    WriteFile("f", "1");
    FileItem item = FileItem::FileItemAt(Location("f"));
    ASSERT_TRUE(item.IsFound());
    ::unlink(Path("f").c_str());
    EXPECT_FALSE(item.Exists());
}

TEST_F(FilesItem, LinksAreLookedThrough) {
    WriteFile("target", "12345");
    MakeLink(Path("target"), "link");
    MakeLink(Path("gone"), "dangling");
    const FileItem link = FileItem::FileItemAt(Location("link"));
    EXPECT_TRUE(link.IsSymbolicLink());
    EXPECT_TRUE(link.IsRegularFile());
    EXPECT_EQ(link.GetSize(), 5u);
    const FileItem dangling = FileItem::FileItemAt(Location("dangling"));
    EXPECT_TRUE(dangling.IsFound());
    EXPECT_TRUE(dangling.IsFile());
    EXPECT_FALSE(dangling.IsRegularFile());
}

TEST_F(FilesItem, ReadOnlyIsTheOwnerWriteBit) {
    WriteFile("ro", "x", 0444);
    WriteFile("rw", "x", 0200);
    EXPECT_TRUE(FileItem::FileItemAt(Location("ro")).IsReadOnly());
    EXPECT_FALSE(FileItem::FileItemAt(Location("rw")).IsReadOnly());
}

TEST_F(FilesItem, AppliedWriteTimeReachesTheDiskAndKeepsReadOnly) {
    WriteFile("ro", "content", 0444);
    FileItem item = FileItem::FileItemAt(Location("ro"));
    const Instant wanted(1234567890LL * 1000000 + 500000);
    item.SetLastWriteTime(wanted);
    EXPECT_EQ(item.GetLastWriteTime(), wanted);
    EXPECT_NE(FileItem::FileItemAt(Location("ro")).GetLastWriteTime(), wanted);  // nothing written yet
    item.ApplyLastWriteTime();
    const FileItem again = FileItem::FileItemAt(Location("ro"));
    EXPECT_EQ(again.GetLastWriteTime(), wanted);
    EXPECT_TRUE(again.IsReadOnly());
    EXPECT_EQ(Mode("ro"), 0444u);
}

TEST_F(FilesItem, ApplyingToAVanishedFileRaisesFileItemError) {
    WriteFile("f", "x");
    FileItem item = FileItem::FileItemAt(Location("f"));
    ::unlink(Path("f").c_str());
    EXPECT_THROW(item.ApplyLastWriteTime(), FileItemError);
}

TEST_F(FilesItem, LastAccessTime) {
    WriteFile("f", "x");
    const timespec times[2] = {{1600000000, 0}, {1500000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("f").c_str(), times, 0), 0);
    const FileItem item = FileItem::FileItemAt(Location("f"));
    EXPECT_EQ(item.GetLastAccessTime(), Instant(1600000000LL * 1000000));
    EXPECT_EQ(item.GetLastWriteTime(), Instant(1500000000LL * 1000000));
}

TEST(FilesTimes, FileTimeConversions) {
    EXPECT_EQ(InstantToFileTime(Instant(0)), 116444736000000000ULL);
    EXPECT_EQ(FileTimeToInstant(116444736000000000ULL), Instant(0));
    const Instant sample(1700000000123456LL);
    EXPECT_EQ(FileTimeToInstant(InstantToFileTime(sample)), sample);
    EXPECT_EQ(InstantToFileTime(Instant(-11644473600LL * 1000000 - 1)), 0u);
    EXPECT_EQ(FileTimeToInstant(0), Instant(-11644473600LL * 1000000));
    const timespec before1970 = TimespecFromInstant(Instant(-1500000));
    EXPECT_EQ(before1970.tv_sec, -2);
    EXPECT_EQ(before1970.tv_nsec, 500000000);
    EXPECT_EQ(InstantFromTimespec(before1970), Instant(-1500000));
}

TEST_F(FilesItem, TemporaryFolderIsNotFAT) {
    EXPECT_FALSE(IsPathOnFATVolume(Location()));
    EXPECT_FALSE(IsPathOnFATVolume(Location("not-there-yet")));
}

using FilesDirectoryIterator = TestFolder;

std::set<std::string> NamesOf(DirectoryIterator entries) {
    std::set<std::string> names;
    for (; entries.IsValid(); entries.Next()) {
        names.insert(entries->GetName());
    }
    return names;
}

TEST_F(FilesDirectoryIterator, PatternsSelectEntries) {
    WriteFile("a.epxm", "");
    WriteFile("b.RPXM", "");
    WriteFile("c.pxm", "");
    WriteFile("noext", "");
    MakeDirectory("sub.d");
    EXPECT_EQ(NamesOf(DirectoryIterator::DirectoryIteratorWithPattern(Location(), "*.?pxm")),
              (std::set<std::string>{"a.epxm", "b.RPXM"}));
    EXPECT_EQ(NamesOf(DirectoryIterator(Location())),
              (std::set<std::string>{".", "..", "a.epxm", "b.RPXM", "c.pxm", "noext", "sub.d"}));
    EXPECT_EQ(NamesOf(DirectoryIterator(Location(), "*.D")), (std::set<std::string>{"sub.d"}));
    EXPECT_EQ(NamesOf(DirectoryIterator(Location(), "*.none")), std::set<std::string>{});
}

TEST_F(FilesDirectoryIterator, EntriesCarryTheirLocationAndKind) {
    WriteFile("file", "abc");
    MakeDirectory("dir");
    int seen = 0;
    for (DirectoryIterator entries(Location(), "*"); entries.IsValid(); entries.Next()) {
        const FileItem& item = *entries;
        if (item.GetName() == "file") {
            EXPECT_TRUE(item.GetLocation() == Location("file"));
            EXPECT_TRUE(item.IsFile());
            EXPECT_EQ(item.GetSize(), 3u);
            ++seen;
        } else if (item.GetName() == "dir") {
            EXPECT_TRUE(item.IsDirectory());
            ++seen;
        } else {
            EXPECT_FALSE(item.IsDirectory()) << "the dot entries are not directories to walk into";
            EXPECT_FALSE(item.IsFile());
        }
    }
    EXPECT_EQ(seen, 2);
}

TEST_F(FilesDirectoryIterator, MissingDirectoryGivesNoEntries) {
    DirectoryIterator entries(Location("absent"), "*.*");
    EXPECT_FALSE(entries.IsValid());
    WriteFile("file", "");
    EXPECT_FALSE(DirectoryIterator(Location("file")).IsValid());
}

using FilesFolderEntries = TestFolder;

int Collect(void* context, const char* name) {
    static_cast<std::set<std::string>*>(context)->insert(name);
    return 0;
}

int FailOnB(void* context, const char* name) {
    ++*static_cast<int*>(context);
    return std::string(name) == "b" ? 7 : 0;
}

TEST_F(FilesFolderEntries, FlagsSelectFilesOrDirectories) {
    WriteFile("f1", "");
    WriteFile("f2", "");
    WriteFile(".hidden", "");
    MakeDirectory("d1");
    MakeDirectory(".hiddendir");
    MakeLink(Path("f1"), "linkToFile");
    MakeLink(Path("d1"), "linkToDirectory");
    MakeLink(Path("gone"), "dangling");
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
    const std::set<std::string> files{"f1", "f2", "linkToFile"};
    const std::set<std::string> directories{"d1", "linkToDirectory"};

    std::set<std::string> names;
    EXPECT_EQ(ListFolderEntries(true, root_.c_str(), &Collect, &names), 0);
    EXPECT_EQ(names, directories);
    names.clear();
    EXPECT_EQ(ListFolderEntries(false, root_.c_str(), &Collect, &names), 0);
    EXPECT_EQ(names, files);
    names.clear();
    EXPECT_EQ(ForEachFolderEntry(true, root_.c_str(), &Collect, &names), 0);
    EXPECT_EQ(names, files);
    names.clear();
    EXPECT_EQ(ForEachFolderEntry(false, root_.c_str(), &Collect, &names), 0);
    EXPECT_EQ(names, directories);
}

TEST_F(FilesFolderEntries, EmptyAndMissingFolders) {
    std::set<std::string> names;
    EXPECT_EQ(ListFolderEntries(false, root_.c_str(), &Collect, &names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(ListFolderEntries(false, Path("absent").c_str(), &Collect, &names), -1);
    EXPECT_EQ(ForEachFolderEntry(true, Path("absent").c_str(), &Collect, &names), -1);
}

TEST_F(FilesFolderEntries, FirstFailingHandlerStopsTheWalk) {
    WriteFile("b", "");
    int calls = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ForEachFolderEntry(true, root_.c_str(), &FailOnB, &calls), 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error processing file 'b'\n");
    EXPECT_EQ(calls, 1);
}

using FilesOpenFiles = TestFolder;

TEST_F(FilesOpenFiles, WritingPathOpeningForms) {
    WriteFile("existing", "old content");
    {
        FileWritingPath file;
        file.OpenAlways(Location("existing"));
        EXPECT_EQ(file.GetSize(), 11u);
        file.WriteAt(0, ConstData("OLD"));
        file.Close();
    }
    EXPECT_EQ(ReadFile("existing"), "OLD content");
    {
        FileWritingPath file;
        file.Open(Location("existing"));
        file.WriteAt(11, ConstData("!"));
    }
    EXPECT_EQ(ReadFile("existing"), "OLD content!");
    {
        FileWritingPath file(Location("existing"));  // create always: emptied
        EXPECT_EQ(file.GetSize(), 0u);
        file.WriteAt(0, ConstData("new"));
        file.Flush();
    }
    EXPECT_EQ(ReadFile("existing"), "new");

    FileWritingPath file;
    try {
        file.CreateNew(Location("existing"));
        FAIL() << "created over an existing file";
    } catch (const FileFoundError& error) {
        EXPECT_EQ(error.GetCode(), 80u);
    }
    EXPECT_EQ(ReadFile("existing"), "new");
    file.CreateNew(Location("fresh"));
    file.OpenAlways(Location("made"));  // closes "fresh" and creates "made"
    EXPECT_TRUE(Exists("fresh"));
    EXPECT_TRUE(Exists("made"));
    try {
        file.Open(Location("absent"));
        FAIL() << "opened a missing file";
    } catch (const FileNotFoundError& error) {
        EXPECT_EQ(error.GetCode(), 2u);
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(Exists("absent"));
}

TEST_F(FilesOpenFiles, OpeningFailuresRaiseTheirClasses) {
    MakeDirectory("dir");
    EXPECT_THROW(FileReadingPath{Location("absent")}, FileNotFoundError);
    EXPECT_THROW(FileReadingPath{Location("nodir\\absent")}, DirectoryNotFoundError);
    EXPECT_THROW(FileReadingPath{Location("dir")}, FilePermissionError);
    EXPECT_THROW(FileWritingPath{Location("dir")}, FilePermissionError);
    EXPECT_THROW(FileWritingPath{Location("nodir\\new")}, DirectoryNotFoundError);
    EXPECT_THROW(FileWritingPath{Location(std::string(300, 'n'))}, BadFileNameError);
    EXPECT_EQ(WindowsPlatform::GetLastError(), 206u);
}

TEST_F(FilesOpenFiles, ReadingPathReadsAtPositions) {
    WriteFile("f", "0123456789");
    FileReadingPath file(Location("f"));
    EXPECT_EQ(file.GetSize(), 10u);
    char buffer[4];
    EXPECT_EQ(file.ReadAt(8, MutableData(buffer, 4)), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(file.ReadAt(20, MutableData(buffer, 4)), 0u);
    file.Close();
    file.Close();
    EXPECT_THROW(file.GetSize(), FileIOError);
}

TEST_F(FilesOpenFiles, FileReaderPositionsAndEndOfFile) {
    WriteFile("f", "0123456789");
    FileReadingPath file(Location("f"));
    FileReader reader(file, 2);
    char buffer[5];
    reader.ReadExactly(MutableData(buffer, 5));
    EXPECT_EQ(std::string(buffer, 5), "23456");
    EXPECT_EQ(reader.GetPosition(), 7u);
    try {
        reader.ReadExactly(MutableData(buffer, 4));
        FAIL() << "read past the end";
    } catch (const EndOfFileError& error) {
        EXPECT_EQ(error.GetCode(), 38u);
    }
    EXPECT_EQ(reader.GetPosition(), 7u);
    EXPECT_EQ(reader.ReadSome(MutableData(buffer, 5)), 3u);
    EXPECT_FALSE(reader.HasMore());
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadSome(MutableData(buffer, 5)), 0u);
    reader.SetPosition(0);
    EXPECT_TRUE(reader.HasMore());

    FileReader owning(Location("f"));
    EXPECT_EQ(owning.GetSize(), 10u);
    EXPECT_THROW(FileReader{Location("absent")}, FileNotFoundError);
}

TEST_F(FilesOpenFiles, ReadingLoopGivesChunks) {
    WriteFile("f", "0123456789");
    FileReadingPath file(Location("f"));
    char buffer[4];
    std::vector<std::string> chunks;
    for (FileReadingLoop loop(MutableData(buffer, sizeof buffer), file, 1); loop.IsValid(); loop.Advance()) {
        chunks.emplace_back(loop.GetData().begin, loop.GetData().size());
    }
    EXPECT_EQ(chunks, (std::vector<std::string>{"1234", "5678", "9"}));
    FileReadingLoop pastTheEnd(file, MutableData(buffer, sizeof buffer), 50);
    EXPECT_FALSE(pastTheEnd.IsValid());
}

TEST_F(FilesOpenFiles, SectionReaderBoundedAndUnbounded) {
    WriteFile("f", "abcdefghij");
    FileReadingPath file(Location("f"));
    FileReader reader(file);
    FileSectionReader section(reader, 4);
    char buffer[8];
    EXPECT_THROW(section.ReadExactly(MutableData(buffer, 5)), UnexpectedEndOfSection);
    section.ReadExactly(MutableData(buffer, 3));
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(section.ReadSome(MutableData(buffer, 8)), 1u);
    EXPECT_FALSE(section.HasMore());
    EXPECT_EQ(section.ReadSome(MutableData(buffer, 8)), 0u);
    EXPECT_THROW(section.ReadExactly(MutableData(buffer, 1)), UnexpectedEndOfSection);

    FileSectionReader rest(reader);
    EXPECT_TRUE(rest.HasMore());
    EXPECT_THROW(rest.ReadExactly(MutableData(buffer, 7)), EndOfFileError);
    rest.ReadExactly(MutableData(buffer, 6));
    EXPECT_EQ(std::string(buffer, 6), "efghij");
    EXPECT_FALSE(rest.HasMore());
}

TEST_F(FilesOpenFiles, PushBackServesPushedBytesFirst) {
    WriteFile("f", "0123456789");
    FileReader reader(Location("f"));
    PushBackDataReader pushBack(reader);
    char buffer[8];
    pushBack.Read(MutableData(buffer, 8));
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    pushBack.PushBack(ConstData("567", 3));
    pushBack.PushBack(ConstData("xy", 2));  // pushed last, read first
    EXPECT_EQ(pushBack.GetPushedBackSize(), 5u);
    EXPECT_EQ(pushBack.ReadSome(MutableData(buffer, 8)), 5u);  // only the pushed bytes
    EXPECT_EQ(std::string(buffer, 5), "xy567");
    pushBack.PushBack(ConstData("7", 1));
    pushBack.ReadExactly(MutableData(buffer, 3));  // across the pushed bytes into the file
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_FALSE(pushBack.HasMore());
    pushBack.PushBack(ConstData("z", 1));
    EXPECT_TRUE(pushBack.HasMore());
}

TEST_F(FilesOpenFiles, PushBackHoldsAtMost1024Bytes) {
    WriteFile("f", "");
    FileReader reader(Location("f"));
    PushBackDataReader pushBack(reader);
    const std::string kilobyte(1024, 'k');
    const std::string more(1025, 'm');
    EXPECT_THROW(pushBack.PushBack(ConstData(more)), PushBackBufferOverflow);
    EXPECT_EQ(pushBack.GetPushedBackSize(), 0u);
    pushBack.PushBack(ConstData(kilobyte.data(), 1000));
    EXPECT_THROW(pushBack.PushBack(ConstData(kilobyte.data(), 25)), PushBackBufferOverflow);
    pushBack.PushBack(ConstData(kilobyte.data(), 24));
    EXPECT_EQ(pushBack.GetPushedBackSize(), 1024u);
}

TEST_F(FilesOpenFiles, WriterAndDataSink) {
    FileWritingPath file(Location("out"));
    FileWriter writer;
    EXPECT_THROW(writer.Write(ConstData("x")), FileIOError);
    writer.Attach(file, 2);
    writer.Write(ConstData("cd"));
    const char text[] = "ef";
    writer.Write(text, text + 2);
    EXPECT_EQ(writer.GetPosition(), 6u);
    FileDataSink sink(file);
    sink.Begin();
    sink.Receive(ConstData("ab"));
    sink.End();
    FileDataSink later(file, 6, 1);
    SendDataToReceiver(later, ConstData("g"));
    file.Close();
    EXPECT_EQ(ReadFile("out"), "abcdefg");

    {
        FileWriter owning(Location("own"));
        owning.Write(ConstData("made"));
        owning.Close();
    }
    EXPECT_EQ(ReadFile("own"), "made");
}

class CollectingReceiver : public DataReceiver {
public:
    void Begin() override { ++begins; }
    void Receive(ConstData data) override { received.append(data.begin, data.size()); }
    void End() override { ++ends; }
    int begins = 0;
    int ends = 0;
    std::string received;
};

using FilesWhole = TestFolder;

TEST_F(FilesWhole, WriteAndReadBack) {
    const std::string bytes("a\0b\r\nc", 6);
    WriteBytesToFile(ConstData(bytes), Location("f"));
    EXPECT_EQ(ReadFileToString(Location("f")), bytes);
    EXPECT_EQ(ReadFileToText(Location("f")).str(), bytes);
    WriteBytesToFile(ConstData("short"), Location("f"));
    EXPECT_EQ(ReadFile("f"), "short");
    EXPECT_THROW(ReadFileToString(Location("absent")), FileNotFoundError);
    EXPECT_THROW(WriteBytesToFile(ConstData("x"), Location("nodir\\f")), DirectoryNotFoundError);
}

TEST_F(FilesWhole, SendFileToReceiverPushesAllBytes) {
    const std::string big(200000, 'q');
    WriteFile("big", big);
    CollectingReceiver receiver;
    SendFileToReceiver(Location("big"), receiver);
    EXPECT_EQ(receiver.begins, 1);
    EXPECT_EQ(receiver.ends, 1);
    EXPECT_EQ(receiver.received, big);
    CollectingReceiver untouched;
    EXPECT_THROW(SendFileToReceiver(Location("absent"), untouched), FileNotFoundError);
    EXPECT_EQ(untouched.begins, 0);

    WriteFile("small", "0123456789");
    FileReadingPath file(Location("small"));
    CollectingReceiver fromOffset;
    FileContentMaker(file, 4).Send(fromOffset);
    EXPECT_EQ(fromOffset.received, "456789");
}

TEST_F(FilesWhole, FilesIdentical) {
    std::string content(5000, 'a');
    WriteFile("one", content);
    WriteFile("same", content);
    content[3000] = 'b';  // differs in the second block
    WriteFile("differs", content);
    WriteFile("shorter", content.substr(0, 4999));
    WriteFile("empty1", "");
    WriteFile("empty2", "");
    MakeDirectory("dir1");
    MakeDirectory("dir2");
    struct Row {
        const char* first;
        const char* second;
        bool identical;
    };
    const Row rows[] = {
        {"one", "same", true},        {"one", "differs", false}, {"one", "shorter", false}, {"empty1", "empty2", true},
        {"absent1", "absent2", true}, {"one", "absent", false},  {"absent", "one", false},  {"dir1", "dir2", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.first) + " vs " + row.second);
        EXPECT_EQ(FilesIdentical(Location(row.first), Location(row.second)), row.identical);
    }
}

}  // namespace
