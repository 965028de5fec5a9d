/*
 * Tests the path of a new site version from bundle to current folder, on real files in a test
 * folder. The fixture writes file lists, packs members into compressed bundles and makes
 * difference data; the tests then read the bundles into TempSiteData, ask which entries are
 * verified and commit. Broken bundles are judged by two things: what the reader throws, and
 * whether a file left behind could pass as verified. The remaining tests cover file names,
 * interruption, the cost comparison and entries without a digest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RootServer/FileSets/SiteFilesTestSupport.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Difference/DifferenceWriter.h"
#include "Sharewell/Difference/FileSetRecords.h"
#include "Sharewell/Difference/MakeDifference.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileOperationsInternal.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "SiteLoader/Gather/GatheredFiles.h"
#include "SiteLoader/Gather/GatheredFilesInternal.h"

namespace {

// Has to be well formed because the reader parses it, but it never reaches a file: the list
// entry's time is used.
const char kTime[] = "Sun, 13 Dec 2026 10:00:00 +0000";

// One bundle record. The name carries the "__dif_" prefix when the data is difference data rather
// than the whole file.
struct Member {
    std::string name;
    std::string data;
};

// Keeps the calls in order and by leaf name, so a test can compare the whole sequence and does not
// depend on where the test folder lies.
class RecordingReceiver : public FileListChangeReceiver {
public:
    void Added(const FileLocation& path) override { calls.push_back("added " + path.GetLeafName()); }
    void AboutToChange(const FileLocation& path) override { calls.push_back("about " + path.GetLeafName()); }
    void Changed(const FileLocation& path) override { calls.push_back("changed " + path.GetLeafName()); }
    void Removed(const FileLocation& path) override { calls.push_back("removed " + path.GetLeafName()); }
    void Failed() override { calls.push_back("failed"); }
    std::vector<std::string> calls;
};

class StopAfter : public Interruptor {
public:
    explicit StopAfter(int checks) : left_(checks) {}
    void Check() override {
        // Lets the given number of checks pass and throws on the next: with 1, the first check
        // lowers left_ to 0 and the second throws.
        if (left_-- <= 0) throw StopRequest();
    }

private:
    int left_;
};

class GatheredFiles : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        MakeDirectory("CurrentSiteData");
        MakeDirectory("TempSiteData");
        // Holds bundles, lists and scratch files, so that TempSiteData contains nothing but
        // gathered files and its entries can be counted.
        MakeDirectory("work");
    }

    WindowsFileLocator Current() const { return WindowsFileLocator(Location("CurrentSiteData")); }
    WindowsFileLocator Temp() const { return WindowsFileLocator(Location("TempSiteData")); }

    // Writes the list of the files and reads it back.
    STDFileList List(const std::string& relative, const SiteFiles& files, std::uint32_t version) {
        TestListingOptions options;
        options.version = version;
        WriteFile(relative, MakeTestListing(files, options));
        STDFileList list(FileListEntries::AllFiles);
        LoadFileList(Location(relative), 0, list);
        return list;
    }

    // A compressed bundle of the members, with the end record.
    void WriteBundle(const std::string& relative, const std::vector<Member>& members) {
        CompressedFileWriter writer(Location(relative));
        for (const Member& member : members) {
            // The size in the header is taken from the data itself, so a bundle made here is
            // malformed only through the content of a member. Tests that need a wrong header or
            // size write the bytes themselves.
            WriteFileSetRecordHeader(writer, ConstData(member.name), ConstData(kTime),
                                     static_cast<std::uint32_t>(member.data.size()), false);
            writer.Receive(ConstData(member.data));
        }
        WriteFileSetEnd(writer);
        writer.End();
        writer.Close();
    }

    // The difference data of new against old as the root server makes it.
    std::string Difference(const std::string& newContent, const std::string& oldContent) {
        // Both files are overwritten on each call.
        WriteFile("work/new", newContent);
        WriteFile("work/old", oldContent);
        FileReader newFile(Location("work/new")), oldFile(Location("work/old"));
        std::string data;
        StringReceiver sink(data);
        DifferenceWriter writer(sink);
        MakeDifference(newFile, oldFile, writer);
        return data;
    }
};

std::string Lines(const std::string& word, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += word + " line " + std::to_string(i) + "\n";
    return text;
}

}  // namespace

TEST(SiteFileLocator, AcceptsOnlyNamesInsideTheFolder) {
    const WindowsFileLocator locator(FileLocation("/data/site"));
    EXPECT_EQ(locator.Locate(ConstData("file.txt")).GetLeafName(), "file.txt");
    // Covers the empty name, a leading dot, both path separators, the drive colon, other reserved
    // characters, control characters and bytes above ASCII.
    for (const char* name :
         {"", ".hidden", "a/b", "a\\b", "c:d", "a<b", "a>b", "a|b", "a\"b", "tab\there", "del\x7f", "high\xc3\xa9"}) {
        EXPECT_THROW(locator.Locate(ConstData(name)), BadFileNameError) << name;
    }
}

TEST_F(GatheredFiles, ADiffBundleRebuildsTheNewVersionAndTheCommitMovesItInPlace) {
    const SiteFiles v1 = {{"kept", "same\n"}, {"edited", Lines("old", 400)}, {"dropped", "gone\n"}};
    const std::string edited = Lines("old", 150) + "inserted text\n" + Lines("old", 400).substr(5000);
    const SiteFiles v2 = {{"kept", "same\n"}, {"edited", edited}, {"new", "brand new\n"}};
    for (const auto& [name, content] : v1) WriteFile("CurrentSiteData/" + name, content);
    const STDFileList oldList = List("__currentFileList", v1, 1);
    const STDFileList newList = List("__tempFileList", v2, 2);

    const std::string difference = Difference(edited, v1.at("edited"));
    // Makes sure the difference really copies from the old file: below 972 bytes it cannot hold
    // the new text as one literal.
    ASSERT_LT(difference.size(), edited.size() / 2);
    // "kept" is left out of the bundle because its entry is the same in both lists.
    WriteBundle("work/bundle", {{"__dif_edited", difference}, {"new", "brand new\n"}});
    ReadDiffBundle(Location("work/bundle"), oldList, Current(), newList, Temp());

    EXPECT_EQ(ReadFile("TempSiteData/edited"), edited);
    EXPECT_EQ(ReadFile("TempSiteData/new"), "brand new\n");
    // "kept" is not reported although TempSiteData lacks it: it is unchanged and present in the
    // current folder.
    EXPECT_TRUE(UnverifiedEntries(oldList, Current(), newList, Temp()).empty());

    RecordingReceiver receiver;
    CommitGatheredFiles(Location("__currentFileList"), Current(), Location("__tempFileList"), Temp(), receiver);
    // A changed file is removed from the current folder with the dropped
    // ones, so it comes back as added.
    EXPECT_EQ(receiver.calls,
              (std::vector<std::string>{"removed dropped", "removed edited", "added edited", "added new"}));
    EXPECT_EQ(ReadFile("CurrentSiteData/edited"), edited);
    EXPECT_EQ(ReadFile("CurrentSiteData/new"), "brand new\n");
    EXPECT_EQ(ReadFile("CurrentSiteData/kept"), "same\n");
    EXPECT_FALSE(Exists("CurrentSiteData/dropped"));
    // The list was moved, not copied, and the folder below is empty because each gathered file was
    // moved out too.
    EXPECT_FALSE(Exists("__tempFileList"));
    EXPECT_EQ(EntryCount("TempSiteData"), 0u);
    STDFileList held;
    LoadFileList(Location("__currentFileList"), 0, held);
    EXPECT_EQ(held.GetVersion(), 2u);
}

TEST_F(GatheredFiles, DifferenceOperationsRebuildTheFileAndMalformedRecordsAreRefused) {
    const SiteFiles v1 = {{"f", "ABCDEFGH"}};
    for (const auto& [name, content] : v1) WriteFile("CurrentSiteData/" + name, content);
    const STDFileList oldList = List("work/old.list", v1, 1);
    const STDFileList newList = List("work/new.list", {{"f", "ABCXYFGH"}}, 2);
    struct Case {
        const char* name;
        std::string data;
        bool fails;
    };
    const std::string copy3 = std::string("\x41\x03", 2);
    // Against "ABCDEFGH" the first case copies ABC, skips DE, writes XY and copies FGH, which
    // gives "ABCXYFGH". The others each break one rule of the operations.
    const Case cases[] = {
        {"copy, skip, literal, copy", copy3 + std::string("\x21\x02\x11\x02XY", 6) + copy3, false},
        {"five length bytes", std::string("\x15\x01\x00\x00\x00\x00", 6), true},
        {"unknown operation", std::string("\x81\x01", 2), true},
        {"length above 2^31-1", std::string("\x14\x00\x00\x00\x80", 5), true},
        {"literal longer than the record", std::string("\x11\x05XY", 4), true},
        {"copy past the old file", std::string("\x41\x09", 2), true},
    };
    for (const Case& c : cases) {
        // Removes the result of the round before; otherwise the good file of the first case could
        // still match the list after a later case fails.
        DeletePath(Location("TempSiteData/f"));
        WriteBundle("work/bundle", {{"__dif_f", c.data}});
        if (c.fails) {
            EXPECT_ANY_THROW(ReadDiffBundle(Location("work/bundle"), oldList, Current(), newList, Temp())) << c.name;
            // A failed record may leave a partial file, since the output is opened before the data
            // is applied. What must hold is that such a file does not count as verified.
            EXPECT_FALSE(LocalFileMatches(newList.GetEntry(0), Location("TempSiteData/f"), kCompareDigest)) << c.name;
        } else {
            ReadDiffBundle(Location("work/bundle"), oldList, Current(), newList, Temp());
            EXPECT_EQ(ReadFile("TempSiteData/f"), "ABCXYFGH");
            EXPECT_TRUE(LocalFileMatches(newList.GetEntry(0), Location("TempSiteData/f"), kCompareDigest));
            // Without the flag even a matching file is not accepted.
            EXPECT_FALSE(LocalFileMatches(newList.GetEntry(0), Location("TempSiteData/f"), 0));
        }
    }
    // The format errors the record reader raises itself.
    EXPECT_THROW(ReadDiffBundle(Location("work/bundle.missing"), oldList, Current(), newList, Temp()), FileIOError);
    // The length bytes 05 01, low byte first, give 5 + 256 = 261, the number of letters that
    // follow. The list gives "f" 8 bytes, yet the reading succeeds: the reader does not hold the
    // result against the entry's size.
    WriteBundle("work/bundle", {{"__dif_f", std::string("\x12\x05\x01", 3) + std::string(261, 'L')}});
    ReadDiffBundle(Location("work/bundle"), oldList, Current(), newList, Temp());
    EXPECT_EQ(ReadFile("TempSiteData/f"), std::string(261, 'L'));
}

TEST_F(GatheredFiles, BundleReadingStopsQuietlyOnUnknownNamesAndRefusesBrokenRecords) {
    const SiteFiles v1 = {{"a", "old a"}, {"b", "old b"}};
    // Only "a" is put on disk. "b" is in the old list without a file, which the missing old file
    // case below needs.
    WriteFile("CurrentSiteData/a", "old a");
    const STDFileList oldList = List("work/old.list", v1, 1);
    const STDFileList newList = List("work/new.list", {{"a", "new a"}, {"b", "new b"}, {"c", "new c"}}, 2);

    // A file the new list lacks ends the bundle; what came before stays.
    WriteBundle("work/bundle", {{"a", "new a"}, {"stranger", "x"}, {"c", "new c"}});
    ReadDiffBundle(Location("work/bundle"), oldList, Current(), newList, Temp());
    EXPECT_EQ(ReadFile("TempSiteData/a"), "new a");
    // "c" is in the new list, so its absence shows that reading ended at the stranger instead of
    // skipping it.
    EXPECT_FALSE(Exists("TempSiteData/c"));

    // A difference for a file the old list lacks ends it too.
    WriteBundle("work/bundle", {{"__dif_c", std::string("\x11\x01Z", 3)}, {"b", "new b"}});
    ReadDiffBundle(Location("work/bundle"), oldList, Current(), newList, Temp());
    EXPECT_FALSE(Exists("TempSiteData/b"));

    // A difference whose old file is missing on disk is a format error.
    WriteBundle("work/bundle", {{"__dif_b", std::string("\x11\x01Z", 3)}});
    EXPECT_THROW(ReadDiffBundle(Location("work/bundle"), oldList, Current(), newList, Temp()), FormatError);

    // A wrong marker byte and a time length of 0.
    {
        CompressedFileWriter writer(Location("work/bundle"));
        // The literal is split after \x01 because the hex escape would otherwise take the
        // following "a" as one more digit. The length is given because the text contains zero
        // bytes.
        writer.Receive(
            ConstData(std::string("#\x01"
                                  "a\x01x\x00\x00\x00\x00",
                                  9)));
        writer.End();
        writer.Close();
    }
    EXPECT_THROW(ReadDiffBundle(Location("work/bundle"), oldList, Current(), newList, Temp()), FormatError);
    {
        CompressedFileWriter writer(Location("work/bundle"));
        writer.Receive(
            ConstData(std::string("_\x01"
                                  "a\x00\x00\x00\x00\x00",
                                  8)));
        writer.End();
        writer.Close();
    }
    EXPECT_THROW(ReadDiffBundle(Location("work/bundle"), oldList, Current(), newList, Temp()), FormatError);

    // A record whose data is cut short never completes its file's digest.
    DeletePath(Location("TempSiteData/b"));
    {
        CompressedFileWriter writer(Location("work/bundle"));
        // The header announces 50 bytes and only 5 follow, so the exact read of the data cannot be
        // filled and throws.
        WriteFileSetRecordHeader(writer, ConstData("b"), ConstData(kTime), 50, false);
        writer.Receive(ConstData("new b"));
        writer.End();
        writer.Close();
    }
    EXPECT_ANY_THROW(ReadDiffBundle(Location("work/bundle"), oldList, Current(), newList, Temp()));
    EXPECT_FALSE(LocalFileMatches(newList.GetEntry(1), Location("TempSiteData/b"), kCompareDigest));

    // A name outside the folder is refused even when the list names it.
    const STDFileList hostile = List("work/hostile.list", {{"..", "x"}}, 3);
    WriteBundle("work/bundle", {{"..", "x"}});
    EXPECT_THROW(ReadDiffBundle(Location("work/bundle"), oldList, Current(), hostile, Temp()), BadFileNameError);
}

TEST_F(GatheredFiles, AFullSiteBundleIsInterruptibleBeforeEachRecord) {
    const SiteFiles files = {{"a", "A"}, {"b", "B"}};
    const STDFileList list = List("work/list", files, 1);
    WriteBundle("work/bundle", {{"a", "A"}, {"b", "B"}});
    // One check passes, so "a" is written; the second check throws before the header of "b" is
    // read.
    StopAfter stop(1);
    EXPECT_THROW(ReadFullSiteBundle(Location("work/bundle"), list, Temp(), stop), StopRequest);
    EXPECT_EQ(ReadFile("TempSiteData/a"), "A");
    EXPECT_FALSE(Exists("TempSiteData/b"));
    Interruptor never;
    // Reading the same bundle again from its start overwrites "a" and adds "b", so an interrupted
    // reading can simply be repeated.
    ReadFullSiteBundle(Location("work/bundle"), list, Temp(), never);
    // Against an empty current list each entry counts as changed, so both files must be in
    // TempSiteData and match.
    EXPECT_TRUE(UnverifiedEntries(STDFileList(), Current(), list, Temp()).empty());
}

TEST_F(GatheredFiles, SingleFilesAreWeighedAgainstTheFullSiteBundle) {
    const SiteFiles files = {
        {"a", std::string(1000, 'a')}, {"b", std::string(1000, 'b')}, {"c", std::string(1000, 'c')}};
    const STDFileList empty(FileListEntries::AllFiles);
    const STDFileList list = List("work/list", files, 1);
    const std::uint64_t cost = PerFileDownloadCost(empty, Current(), list, Temp());
    // 3000 bytes are less than one unit and count 0; the three requests count 2 each.
    EXPECT_EQ(cost, 6u);
    // 20480 / 5120 + 2 = 6 is not below 6, so a tie goes to the single files; 15360 / 5120 + 2 = 5
    // is below it.
    EXPECT_FALSE(FullSiteBundleIsCheaper(20480, cost));
    EXPECT_TRUE(FullSiteBundleIsCheaper(15360, cost));
    // Files already gathered into the temporary folder cost nothing.
    WriteFile("TempSiteData/a", files.at("a"));
    // Two files remain: 2000 / 5120 + 2 * 2 = 4. The cost looks only at whether the temporary file
    // exists, not at its content.
    EXPECT_EQ(PerFileDownloadCost(empty, Current(), list, Temp()), 4u);
}

TEST_F(GatheredFiles, AnEntryWithoutDigestIsNeverVerified) {
    std::string text;
    {
        // The list is written entry by entry here so that the digest can be left unset.
        StringReceiver sink(text);
        FileListWriter writer(sink);
        FileListHeader header;
        header.version = 3;
        writer.Begin(header);
        FileListEntry entry;
        entry.name = "plain";
        entry.type = "FILE";
        entry.size = 2;
        writer.AddEntry(entry);
        writer.End();
    }
    WriteFile("work/list", text);
    STDFileList list(FileListEntries::AllFiles);
    LoadFileList(Location("work/list"), 0, list);
    ASSERT_EQ(list.GetEntryCount(), 1u);
    // Two bytes, as the entry says, so the size matches and the missing digest alone makes the
    // check fail.
    WriteFile("TempSiteData/plain", "ok");
    EXPECT_FALSE(LocalFileMatches(list.GetEntry(0), Location("TempSiteData/plain"), kCompareDigest));
    EXPECT_EQ(UnverifiedEntries(STDFileList(), Current(), list, Temp()).size(), 1u);
}
