/*
 * Runs file sets through the full round trip on real files in a test folder: directories are
 * packed, the results unpacked or applied to an old version, and contents, times and leftover
 * files compared. Damaged or unusual sets that the directory writer would not produce are put
 * together by hand from record headers or raw payload bytes. The fixture's five folders separate
 * the roles: "site" and "work" are mostly sources, "old" and "new" the two versions of a site,
 * "out" the usual target. Several tests also count folder entries, because a temporary file left
 * behind would show up there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RootServer/FileSets/ApplyFileSets.h"
#include "RootServer/FileSets/ApplyFileSetsInternal.h"
#include "RootServer/FileSets/CreateFileSetError.h"
#include "RootServer/FileSets/DirectoryFileSet.h"
#include "RootServer/FileSets/SiteFilesTestSupport.h"
#include "Sharewell/Compressed/CompressedFileErrors.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Difference/DifferenceWriter.h"
#include "Sharewell/Difference/FileSetRecords.h"
#include "Sharewell/Difference/MakeDifference.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Trust/FileListWriter.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

// Both texts are 31 characters long and differ in content, so a test can tell which of two times a
// file was given.
const char kTimeA[] = "Sun, 13 Dec 2026 10:00:00 +0000";
const char kTimeB[] = "Mon, 14 Dec 2026 11:30:02 +0000";

Instant TimeOf(const char* text) { return Instant::FromZonedTime(ParseZonedTime(ConstData(text))); }

// The whole uncompressed stream as text, record headers and end record included, for comparing the
// format byte by byte.
std::string Payload(const FileLocation& compressed) {
    FileReadingPath file(compressed);
    CompressedFileReader reader(file);
    std::string text;
    StringReceiver sink(text);
    SendCompressedPayloadToReceiver(reader, sink);
    return text;
}

class FileSets : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        // The folders start out empty, which the later is_empty and entry-count checks rely on.
        for (const char* folder : {"site", "out", "old", "new", "work"}) MakeDirectory(folder);
    }

    Instant LastWrite(const std::string& relative) const {
        return FileItem::FileItemAt(Location(relative)).GetLastWriteTime();
    }

    // The difference data of new against old, as the diff-site builder makes it.
    void WriteDifference(const std::string& newRelative, const std::string& oldRelative, const std::string& target) {
        // The new file comes first, the old one second. Both need to exist only for this call; the
        // test may delete the new file afterwards.
        FileReader newFile(Location(newRelative)), oldFile(Location(oldRelative));
        FileWritingPath output(Location(target));
        FileDataSink sink(output);
        DifferenceWriter writer(sink);
        MakeDifference(newFile, oldFile, writer);
        output.Close();
    }

    // A listing of the files with their digests and a time.
    STDFileList ListOf(const SiteFiles& files) {
        TestListingOptions options;
        options.version = 2;
        options.timed = true;
        options.time = TimeOf(kTimeB);
        // The listing stays on disk as work/listing after the call. Callers that pack "work" do so
        // before calling this, and one test calls it just for that file.
        WriteFile("work/listing", MakeTestListing(files, options));
        STDFileList list;
        ReadSiteFileList(Location("work/listing"), list);
        return list;
    }
};

}  // namespace

TEST(TimeTable, FindsTheLatestPairIgnoringCase) {
    TimeTable times;
    times.Add("File.txt", "one");
    // The same name in other letter case: the later pair must win over the first one.
    times.Add("file.TXT", "two");
    times.Add("other", "three");
    EXPECT_EQ(times.Lookup(ConstData("FILE.txt")), "two");
    EXPECT_EQ(times.Lookup(ConstData("missing")), std::nullopt);
    times.Clear();
    EXPECT_EQ(times.Lookup(ConstData("other")), std::nullopt);
}

TEST_F(FileSets, FullSiteHoldsTheTimedSiteFilesAndUnpacksBack) {
    WriteFile("site/a.fxf", "content of a");
    // Longer than three content chunks of 32768 bytes, so the writer has to loop and the reader
    // has to join the pieces.
    WriteFile("site/b.fxf", std::string(100000, 'b'));
    WriteFile("site/untimed", "left out");
    WriteFile("site/__sdirlist", "bookkeeping");
    WriteFile("site/__dif_a.fxf", "only in diff sites");
    MakeDirectory("site/sub");
    WriteFile("site/sub/deep", "not entered");
    TimeTable times;
    times.Add("a.fxf", kTimeA);
    // The key differs from the file's name in case; b.fxf gets into the set only if the lookup
    // ignores case.
    times.Add("B.FXF", kTimeB);
    // The difference member has a time of its own, so its absence after unpacking comes from the
    // full-site form and not from a missing time.
    times.Add("__dif_a.fxf", kTimeA);

    // The output lies in the very directory being packed, as a "__" name that the full site leaves
    // out.
    WriteDirectoryFileSet(Location("site"), Location("site/__fullsite"), times, FileSetForm::FullSite);
    EXPECT_FALSE(FileItem::FileItemAt(Location("site/__fullsiteu")).IsFound());
    // Nothing else was left in the folder by the writer.
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Path("site"))) entries += entry.is_regular_file();
    // Six regular files: a.fxf, b.fxf, untimed, __sdirlist, __dif_a.fxf and the new __fullsite.
    // The folder "sub" adds 0 to the sum.
    EXPECT_EQ(entries, 6u);

    UnpackFileSet(Location("site/__fullsite"), Location("out"));
    EXPECT_EQ(ReadFile("out/a.fxf"), "content of a");
    EXPECT_EQ(ReadFile("out/b.fxf"), std::string(100000, 'b'));
    EXPECT_EQ(LastWrite("out/a.fxf"), TimeOf(kTimeA));
    EXPECT_EQ(LastWrite("out/b.fxf"), TimeOf(kTimeB));
    for (const char* absent : {"out/untimed", "out/__sdirlist", "out/__dif_a.fxf", "out/deep"}) {
        EXPECT_FALSE(FileItem::FileItemAt(Location(absent)).IsFound()) << absent;
    }
}

TEST_F(FileSets, CheckedUnpackGivesTheDigestsOfWhatItWroteAndTheTimes) {
    WriteFile("site/a.fxf", "content of a");
    WriteFile("site/b.fxf", std::string(100000, 'b'));
    WriteFile("site/c.fxf", "not wanted");
    TimeTable times;
    times.Add("a.fxf", kTimeA);
    times.Add("b.fxf", kTimeB);
    times.Add("c.fxf", kTimeB);
    WriteDirectoryFileSet(Location("site"), Location("work/__fullsite"), times, FileSetForm::FullSite);

    // a.fxf goes to two places, b.fxf to one, c.fxf nowhere.
    const std::vector<UnpackedFile> unpacked =
        UnpackCheckedFileSetMembers(Location("work/__fullsite"), [&](const std::string& name) {
            if (name == "a.fxf") return std::vector<FileLocation>{Location("out/a.fxf"), Location("new/a.fxf")};
            if (name == "b.fxf") return std::vector<FileLocation>{Location("out/b.fxf")};
            return std::vector<FileLocation>{};
        });
    // Keyed by path, so this comparison does not depend on the order of the returned files; the
    // next test checks the order.
    std::map<std::string, std::string> digests;
    for (const UnpackedFile& file : unpacked) digests[file.path.GetSystemPath()] = file.sha1.ToHex();
    const std::map<std::string, std::string> expected = {
        {Path("out/a.fxf"), ComputeHash(ConstData("content of a"), GetSHA1Digest()).ToHex()},
        {Path("new/a.fxf"), ComputeHash(ConstData("content of a"), GetSHA1Digest()).ToHex()},
        {Path("out/b.fxf"), ComputeHash(ConstData(std::string(100000, 'b')), GetSHA1Digest()).ToHex()},
    };
    EXPECT_EQ(digests, expected);
    EXPECT_EQ(ReadFile("out/a.fxf"), "content of a");
    EXPECT_EQ(ReadFile("new/a.fxf"), "content of a");
    EXPECT_EQ(ReadFile("out/b.fxf"), std::string(100000, 'b'));
    EXPECT_EQ(LastWrite("out/a.fxf"), TimeOf(kTimeA));
    EXPECT_EQ(LastWrite("out/b.fxf"), TimeOf(kTimeB));
    // The finished file must be readable by everyone and writable by its owner, whatever mode it
    // had under its temporary name.
    EXPECT_EQ(std::filesystem::status(Path("out/b.fxf")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path("out"))) ++entries;
    EXPECT_EQ(entries, 2u);  // no temporary file left
}

TEST_F(FileSets, CheckedUnpackLosesOnlyTheMemberThatCannotTakeItsName) {
    // A set naming a.fxf twice (the later one stays), b.fxf whose place is
    // taken by a folder that holds a file, and c.fxf.
    {
        CompressedFileWriter writer(Location("work/set"));
        // The repeated name is not adjacent to its first use, so the unpack has to remember
        // earlier members to let the later one replace it.
        const std::pair<const char*, const char*> members[] = {
            {"a.fxf", "first a"}, {"b.fxf", "b"}, {"a.fxf", "second a"}, {"c.fxf", "c"}};
        for (const auto& [name, content] : members) {
            WriteFileSetRecordHeader(writer, ConstData(name), ConstData(kTimeA),
                                     static_cast<std::uint32_t>(std::strlen(content)), false);
            writer.Receive(ConstData(content));
        }
        WriteFileSetEnd(writer);
        // The order matters: the end record is still payload, End finishes the compressed stream,
        // and Close then finishes the file before it is read.
        writer.End();
        writer.Close();
    }
    MakeDirectory("out/b.fxf");
    // A folder that holds something cannot be replaced by renaming a file over it, so b.fxf fails
    // at its last step, after its bytes were written.
    WriteFile("out/b.fxf/inside", "kept");
    const std::vector<UnpackedFile> unpacked = UnpackCheckedFileSetMembers(
        Location("work/set"),
        [&](const std::string& name) { return std::vector<FileLocation>{Location("out/" + name)}; });
    std::vector<std::string> paths;
    for (const UnpackedFile& file : unpacked) paths.push_back(file.path.GetSystemPath());
    // Compared as a sequence: a.fxf stands before c.fxf although its surviving member came right
    // before c.fxf, and the lost b.fxf leaves no gap.
    EXPECT_EQ(paths, (std::vector<std::string>{Path("out/a.fxf"), Path("out/c.fxf")}));
    ASSERT_EQ(unpacked.size(), 2u);
    EXPECT_EQ(unpacked[0].sha1.ToHex(), ComputeHash(ConstData("second a"), GetSHA1Digest()).ToHex());
    EXPECT_EQ(ReadFile("out/a.fxf"), "second a");
    EXPECT_EQ(ReadFile("out/c.fxf"), "c");
    EXPECT_EQ(ReadFile("out/b.fxf/inside"), "kept");
    // The three entries are a.fxf, c.fxf and the folder b.fxf.
    EXPECT_EQ(EntryCount("out"), 3u);  // no temporary file left
}

// The checked unpack counts every member it did not write under the name
// the member carries, and stops a set whose uncompressed bytes pass the
// payload limit before any file takes its name.
TEST_F(FileSets, CheckedUnpackCountsMembersPassedOverAndBoundsThePayload) {
    // Writes work/set anew on each call. The sizes come from the strings and not from strlen, so
    // names and contents may hold zero bytes.
    const auto writeSet = [&](const std::vector<std::pair<std::string, std::string>>& members) {
        CompressedFileWriter writer(Location("work/set"));
        for (const auto& [name, content] : members) {
            WriteFileSetRecordHeader(writer, ConstData(name), ConstData(kTimeA),
                                     static_cast<std::uint32_t>(content.size()), false);
            writer.Receive(ConstData(content));
        }
        WriteFileSetEnd(writer);
        writer.End();
        writer.Close();
    };
    // Gets the base name, so "sub/b.fxf" arrives here as "b.fxf" and is given a place; the count
    // must still report it, since the member carried another name.
    const auto listedOnly = [&](const std::string& name) {
        return name == "a.fxf" || name == "b.fxf" ? std::vector<FileLocation>{Location("out/" + name)}
                                                  : std::vector<FileLocation>{};
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> members;
        std::size_t passedOver;
    };
    // Each member counts at most once. "../a.fxf" is both misnamed and replaced by the later
    // a.fxf, and so is "/tmp/b.fxf" by b.fxf, yet that case gives 2 and not 4.
    const std::vector<Case> cases{
        {"only the wanted names", {{"a.fxf", "a"}, {"b.fxf", "b"}}, 0},
        {"a name nobody wants", {{"a.fxf", "a"}, {"b.fxf", "b"}, {"GatherState.xml", "x"}}, 1},
        {"a name with a folder", {{"a.fxf", "a"}, {"sub/b.fxf", "b"}}, 1},
        {"a name out of the folder, an absolute one",
         {{"../a.fxf", "a"}, {"/tmp/b.fxf", "b"}, {"a.fxf", "a"}, {"b.fxf", "b"}},
         2},
        {"a name that is not plain", {{"a.fxf", "a"}, {"b.fxf", "b"}, {"..", "x"}, {std::string("n\0b", 3), "x"}}, 2},
        {"a name twice", {{"a.fxf", "first"}, {"a.fxf", "a"}, {"b.fxf", "b"}}, 1},
    };
    for (const Case& item : cases) {
        writeSet(item.members);
        const CheckedUnpack unpacked = UnpackCheckedFileSet(Location("work/set"), listedOnly, std::nullopt);
        EXPECT_EQ(unpacked.passedOver, item.passedOver) << item.what;
        // Two files come back in every case, even where the set has four members. The folder
        // itself is not emptied between cases, so the returned list is what counts.
        EXPECT_EQ(unpacked.files.size(), 2u) << item.what;
        // In the case with a.fxf twice, the text "first" here would mean that the earlier member
        // had won.
        EXPECT_EQ(ReadFile("out/a.fxf"), "a") << item.what;
    }

    // 8 MB of zeros packs into a few kilobytes; a limit of 1 MB stops it.
    writeSet({{"a.fxf", std::string(8 << 20, '\0')}, {"b.fxf", "b"}});
    // The cases above left a.fxf and b.fxf in place; without a fresh folder the emptiness check
    // below could not hold.
    std::filesystem::remove_all(Path("out"));
    MakeDirectory("out");
    // The packed file is itself smaller than the limit, so the error that follows must come from
    // counting uncompressed bytes.
    EXPECT_LT(std::filesystem::file_size(Path("work/set")), 1u << 20);
    EXPECT_THROW(UnpackCheckedFileSet(Location("work/set"), listedOnly, std::uint64_t{1} << 20),
                 UntrustedByteLimitExceeded);
    EXPECT_TRUE(std::filesystem::is_empty(Path("out")));
    // The same set passes with room for 9 MB: 8388609 content bytes and a few record headers stay
    // under 9437184. The earlier error was thus due to the limit alone.
    EXPECT_EQ(UnpackCheckedFileSet(Location("work/set"), listedOnly, std::uint64_t{9} << 20).files.size(), 2u);
}

TEST_F(FileSets, EmptyDirectoryGivesOnlyTheEndRecord) {
    WriteDirectoryFileSet(Location("work"), Location("out/__fullsite"), TimeTable(), FileSetForm::FullSite);
    // The end record is the marker "_" and a name length of 0. The explicit length 2 keeps that
    // zero byte in the expected text.
    EXPECT_EQ(Payload(Location("out/__fullsite")), std::string("_\0", 2));
}

TEST_F(FileSets, DiffSiteTwinHoldsTheSameRecordsAndDifferenceMembersTakeTheirFilesTime) {
    WriteFile("work/new.txt", "new file");
    WriteFile("work/__dif_changed.txt", "difference bytes");
    TimeTable times;
    // The difference member has no entry of its own here, so its time can only come from
    // "changed.txt".
    times.Add("new.txt", kTimeA);
    times.Add("changed.txt", kTimeB);
    WriteDirectoryFileSet(Location("work"), Location("out/__diffsite3"), times, FileSetForm::DiffSite);
    const std::string twin = ReadFile("out/__diffsite3u");
    EXPECT_EQ(Payload(Location("out/__diffsite3")), twin);
    // 0x11 is 17, the length of "__dif_changed.txt" with its prefix; the next byte is the length
    // of the time text. Finding kTimeB behind it shows that the member took the time of the file
    // it rebuilds.
    EXPECT_NE(twin.find(std::string("\x11__dif_changed.txt") + static_cast<char>(std::strlen(kTimeB)) + kTimeB),
              std::string::npos);
    // Names without a terminating zero byte: length 7 for "new.txt".
    EXPECT_NE(twin.find(std::string("_\x07new.txt")), std::string::npos);
}

TEST_F(FileSets, OverlongPathsAreRefusedWithTheirText) {
    // Folder name, separator and file name make 271 characters, past the limit of 260 wherever the
    // test folder lies, while each name alone stays short enough for common file systems.
    const std::string longName(240, 'n');
    MakeDirectory("work/" + std::string(30, 'd'));
    WriteFile("work/" + std::string(30, 'd') + "/" + longName, "x");
    TimeTable times;
    // The name has a time, so the file is an ordinary member apart from its path length.
    times.Add(longName, kTimeA);
    try {
        WriteDirectoryFileSet(Location("work/" + std::string(30, 'd')), Location("out/__fullsite"), times,
                              FileSetForm::FullSite);
        ADD_FAILURE() << "no error";
    } catch (const CreateFileSetError& error) {
        // rfind with start position 0 can match only at the beginning, so this checks how the
        // message starts; the path in the middle varies with the test folder.
        EXPECT_EQ(std::string(error.what()).rfind("New file location \"", 0), 0u);
        EXPECT_NE(std::string(error.what()).find("\" in FileSet creation longer than maximum path length.\n"),
                  std::string::npos);
    }
    // The failed run left no file set and no temporary file behind.
    EXPECT_FALSE(FileItem::FileItemAt(Location("out/__fullsite")).IsFound());
    EXPECT_TRUE(std::filesystem::is_empty(Path("out")));
}

TEST_F(FileSets, DiffSiteRebuildsTheNewVersionFromTheOld) {
    const std::string oldA(50000, 'a');
    std::string newA = oldA;
    // Ten characters replace ten, so old and new are both 50000 bytes long. An old file copied
    // over by mistake would have the listed size, and just the content check would notice.
    newA.replace(20000, 10, "CHANGED!!!");
    WriteFile("old/a.txt", oldA);
    WriteFile("old/b.txt", "unchanged");
    WriteFile("old/gone.txt", "removed in the new version");
    // Twelve bytes here against 16 in the listing below, so the copying of unchanged files must
    // pass it by.
    WriteFile("old/sized.txt", "twelve bytes");
    WriteFile("work/a.txt", newA);
    WriteDifference("work/a.txt", "old/a.txt", "work/__dif_a.txt");
    // The whole new file has to go before packing, or the set would hold a.txt itself beside its
    // difference and the rebuild would prove nothing.
    std::filesystem::remove(Path("work/a.txt"));
    WriteFile("work/d.txt", "a new file");
    WriteFile("work/e.txt", "a file the list does not name");
    WriteFile("work/bad.txt", "content whose digest the list does not give");
    TimeTable times;
    // e.txt and bad.txt get times too, so both are in the set and it is the listing that must keep
    // them out of the new directory.
    for (const char* name : {"a.txt", "d.txt", "e.txt", "bad.txt"}) times.Add(name, kTimeA);
    WriteDirectoryFileSet(Location("work"), Location("out/__diffsite1"), times, FileSetForm::DiffSite);

    // b.txt is listed but not in the set, so it has to come from the old directory. The listed
    // digest of bad.txt belongs to another text than the member holds.
    const STDFileList list = ListOf({{"a.txt", newA},
                                     {"b.txt", "unchanged"},
                                     {"d.txt", "a new file"},
                                     {"bad.txt", "what the list says"},
                                     {"sized.txt", "a different size"}});
    ApplyDiffSite(Location("out/__diffsite1"), Location("old"), Location("new"), list);
    EXPECT_TRUE(ReadFile("new/a.txt") == newA);
    EXPECT_EQ(ReadFile("new/b.txt"), "unchanged");
    EXPECT_EQ(ReadFile("new/d.txt"), "a new file");
    // The set carries kTimeA for a.txt and the listing kTimeB: the listed time must win, for
    // rebuilt files and for copied ones alike.
    EXPECT_EQ(LastWrite("new/a.txt"), TimeOf(kTimeB));
    EXPECT_EQ(LastWrite("new/b.txt"), TimeOf(kTimeB));
    // Not named, wrong digest, not listed, or listed with another size than
    // the old file's: none reaches the new directory.
    for (const char* absent : {"new/e.txt", "new/bad.txt", "new/gone.txt", "new/sized.txt"}) {
        EXPECT_FALSE(FileItem::FileItemAt(Location(absent)).IsFound()) << absent;
    }
}

TEST_F(FileSets, AMemberWithoutItsOldFileCostsOnlyThatMember) {
    WriteFile("old/a.txt", std::string(1000, 'x'));
    WriteFile("work/a.txt", std::string(1000, 'x') + "more");
    WriteDifference("work/a.txt", "old/a.txt", "work/__dif_a.txt");
    WriteFile("work/__dif_missing.txt", "\x41\x05");  // copies 5 bytes of an old file that is not there
    std::filesystem::remove(Path("work/a.txt"));
    TimeTable times;
    times.Add("a.txt", kTimeA);
    // Without this time the member would be left out of the set, and its absence at the end would
    // say nothing about the apply step.
    times.Add("missing.txt", kTimeA);
    WriteDirectoryFileSet(Location("work"), Location("out/__diffsite1"), times, FileSetForm::DiffSite);
    // missing.txt is listed, so only the lack of its old file can keep it out.
    const STDFileList list = ListOf({{"a.txt", std::string(1000, 'x') + "more"}, {"missing.txt", "12345"}});
    ApplyDiffSite(Location("out/__diffsite1"), Location("old"), Location("new"), list);
    EXPECT_EQ(ReadFile("new/a.txt"), std::string(1000, 'x') + "more");
    EXPECT_FALSE(FileItem::FileItemAt(Location("new/missing.txt")).IsFound());
}

TEST_F(FileSets, DamagedFileSetsStopWithFormatErrors) {
    struct Case {
        const char* name;
        std::string payload;
    };
    const std::string time = kTimeA;
    // One sound member: marker, name length 1, name "x", time length 31, the time, the size 1 in
    // four bytes with the lowest first, and the content "z". The length 5 keeps the zero bytes of
    // the size.
    const std::string member =
        std::string("_\x01x") + static_cast<char>(time.size()) + time + std::string("\x01\0\0\0z", 5);
    // The last two cases begin with the sound member, so the error comes only after a file could
    // already have been written.
    const Case cases[] = {
        {"bad marker", std::string("x\x01x") + static_cast<char>(time.size()) + time},
        {"time length 0", std::string("_\x01x\0", 4)},
        {"bytes after the end record", member + std::string("_\0extra", 7)},
        {"no end record", member},
    };
    for (const Case& c : cases) {
        {
            CompressedFileWriter writer(Location("out/set"));
            // The payload goes in raw, which allows broken records; the compressed stream around
            // it is properly ended, so the fault lies in the records alone.
            writer.Receive(ConstData(c.payload));
            writer.End();
            writer.Close();
        }
        // A payload cut short is an unexpected end of the compressed stream,
        // itself a format error.
        EXPECT_THROW(UnpackFileSet(Location("out/set"), Location("new")), FormatError) << c.name;
        // The checked unpack names nothing before the whole set held, and
        // leaves no temporary file.
        EXPECT_THROW(UnpackCheckedFileSetMembers(
                         Location("out/set"),
                         [&](const std::string& name) { return std::vector<FileLocation>{Location("old/" + name)}; }),
                     FormatError)
            << c.name;
        // The checked unpack aims at "old" because the plain one may leave x in "new" before its
        // error, which would spoil this check.
        EXPECT_TRUE(std::filesystem::is_empty(Path("old"))) << c.name;
    }
    // Names that would leave the folder are reduced or passed over.
    {
        CompressedFileWriter writer(Location("out/set"));
        // The first and last names are reduced to "escape.txt" and "inner.txt". ".." stays ".."
        // and is passed over; standing in the middle, it shows that its content byte is still read
        // past to reach the next record.
        for (const char* name : {"../escape.txt", "..", "sub\\inner.txt"}) {
            WriteFileSetRecordHeader(writer, ConstData(name), ConstData(time), 1, false);
            writer.Receive(ConstData("!"));
        }
        WriteFileSetEnd(writer);
        writer.End();
        writer.Close();
    }
    UnpackFileSet(Location("out/set"), Location("new"));
    EXPECT_EQ(ReadFile("new/escape.txt"), "!");
    EXPECT_EQ(ReadFile("new/inner.txt"), "!");
    // This is where "../escape.txt" would land if it were joined to "new" unreduced.
    EXPECT_FALSE(std::filesystem::exists(Path("escape.txt")));
}

TEST_F(FileSets, DigestMapAndListingTimes) {
    WriteFile("site/a", "abc");
    const auto digests = MakeDigestMap(Location("site"));
    ASSERT_EQ(digests.size(), 1u);
    // The well-known SHA-1 of "abc", a fixed value that does not depend on the hash code under
    // test.
    EXPECT_EQ(digests.at("a"), "a9993e364706816aba3e25717850c26c9cd0d89d");

    TimeTable times;
    // With no listing in "site" yet, the load must still remove this pair.
    times.Add("stale", kTimeA);
    LoadListingTimes(Location("site"), times);
    EXPECT_EQ(times.GetCount(), 0u);
    // Called for the file it leaves at work/listing; the returned list is not needed.
    ListOf({{"a", "abc"}});
    std::filesystem::copy_file(Path("work/listing"), Path("site/__sdirlist"));
    LoadListingTimes(Location("site"), times);
    // The time went from text to the listing and back to text, and must come out character for
    // character the same, with the offset +0000.
    EXPECT_EQ(times.Lookup(ConstData("a")), std::string(kTimeB));
}
