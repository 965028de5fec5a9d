#include <gtest/gtest.h>

#include <string>

#include "RootServer/Archive/ArchiveNames.h"
#include "RootServer/Archive/ArchiveWriter.h"
#include "RootServer/Archive/ExtractArchive.h"
#include "Sharewell/Compressed/CompressedFileErrors.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Time/ZonedTime.h"

namespace {

constexpr std::int64_t kSecond = 1000000;
// Some instant with an odd second: 2026-12-13 10:00:03.5 UTC.
const Instant kEntryTime(1797156003500000LL);

// One raw record of the stream, for archives the writer would not make.
std::string Record(const std::string& name, std::uint32_t size, const std::string& content, Instant time = kEntryTime) {
    const std::string timeText = FormatZonedTime(ZonedTime::FromInstant(time, 0));
    std::string record = "_";
    record += static_cast<char>(name.size() + 1);
    record += name;
    record += '\0';
    record += static_cast<char>(timeText.size());
    record += timeText;
    for (int shift = 0; shift < 32; shift += 8) {
        record += static_cast<char>((size >> shift) & 0xFF);
    }
    return record + content;
}

const std::string kEnd("_\0", 2);

class RootServerArchiveTest : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        MakeDirectory("out");
    }
    void WritePayload(const std::string& relative, const std::string& payload) {
        CompressedFileWriter writer(Location(relative));
        writer.Receive(ConstData(payload));
        writer.End();
        writer.Close();
    }
    void Extract(const std::string& relative) { ExtractArchiveUnlimited(Location(relative), Location("out")); }
};

TEST_F(RootServerArchiveTest, RoundTripKeepsContentTreeAndEvenSecondTimes) {
    MakeDirectory("src");
    MakeDirectory("src/sub");
    WriteFile("src/sub/data.bin", std::string("\0\1\2binary", 9) + std::string(70000, 'x'));
    WriteFile("src/empty.txt", "");
    WriteFile("src/top.txt", "top");
    {
        FileWritingPath target(Location("a.arc"));
        ArchiveWriter writer(target);
        writer.AddEntry(Location("src/top.txt"), "top.txt", kEntryTime);
        writer.AddEntry(Location("src/sub"), "sub/", kEntryTime);
        writer.AddEntry(Location("src/sub/data.bin"), "sub\\data.bin", kEntryTime);
        writer.AddEntry(Location("src/empty.txt"), "sub/empty.txt", kEntryTime);
        writer.Finish();
    }
    Extract("a.arc");
    EXPECT_EQ(ReadFile("out/top.txt"), "top");
    EXPECT_EQ(ReadFile("out/sub/data.bin"), ReadFile("src/sub/data.bin"));
    EXPECT_TRUE(Exists("out/sub/empty.txt"));
    EXPECT_EQ(FileItem::FileItemAt(Location("out/sub/data.bin")).GetLastWriteTime().GetMicroseconds(),
              (kEntryTime.GetMicroseconds() / kSecond & ~1LL) * kSecond);
}

TEST_F(RootServerArchiveTest, EndRecordAloneUnpacksNothing) {
    WritePayload("end.arc", kEnd);
    Extract("end.arc");
    EXPECT_EQ(EntryCount("out"), 0u);
}

TEST_F(RootServerArchiveTest, FilesUnpackFlatUntilFirstDirectoryEntry) {
    MakeDirectory("out/sub");
    MakeDirectory("out/sub/dir");
    WritePayload("flat.arc", Record("sub/dir/file.txt", 3, "one") + Record("sub/", 0, "") +
                                 Record("sub/dir/file.txt", 3, "two") + kEnd);
    Extract("flat.arc");
    EXPECT_EQ(ReadFile("out/file.txt"), "one");
    EXPECT_EQ(ReadFile("out/sub/dir/file.txt"), "two");
}

TEST_F(RootServerArchiveTest, HostileNamesStayInsideTheDestination) {
    // Folders that the sanitised relative names lead into.
    MakeDirectory("out/__");
    MakeDirectory("out/__/__");
    MakeDirectory("out/etc");
    const std::string payload = Record("../escaped.txt", 1, "a") +                // flat: base name only
                                Record("d/", 0, "") +                             // relative paths from here
                                Record("../../escaped2.txt", 1, "c") +            // every dot replaced
                                Record("//etc/escaped3.txt", 1, "d") +            // one leading "/" dropped
                                Record(std::string("e\0/../../x", 11), 1, "e") +  // ends at its NUL
                                kEnd;
    WritePayload("evil.arc", payload);
    Extract("evil.arc");
    EXPECT_EQ(ReadFile("out/escaped.txt"), "a");
    EXPECT_EQ(ReadFile("out/__/__/escaped2_txt"), "c");
    EXPECT_EQ(ReadFile("out/etc/escaped3.txt"), "d");
    EXPECT_EQ(ReadFile("out/e"), "e");
    EXPECT_FALSE(Exists("escaped.txt"));
    EXPECT_FALSE(Exists("escaped2.txt"));
    EXPECT_FALSE(Exists("escaped2_txt"));
}

TEST_F(RootServerArchiveTest, DotDotBaseNameIsWrittenInsideTheFolder) {
    WritePayload("dots.arc", Record("x/..", 1, "b") + kEnd);
    Extract("dots.arc");
    EXPECT_EQ(ReadFile("out/__"), "b");
    EXPECT_EQ(EntryCount(), 2u) << "only out and the archive in the test folder";
}

TEST_F(RootServerArchiveTest, BackslashAndAbsoluteDirectoryNamesAreConfined) {
    WritePayload("dirs.arc", Record("\\abs\\", 0, "") + Record("\\abs\\f.txt", 2, "ok") + Record("C:\\", 0, "") +
                                 Record("/", 0, "") + kEnd);
    Extract("dirs.arc");
    EXPECT_EQ(ReadFile("out/abs/f.txt"), "ok");
    EXPECT_TRUE(Exists("out/C_"));
}

TEST_F(RootServerArchiveTest, DamagedStreamsAreFormatErrors) {
    const struct {
        const char* what;
        std::string payload;
    } cases[] = {
        {"bad marker", "X" + kEnd},
        {"directory with content", Record("d/", 1, "z") + kEnd},
        {"bytes after the end record", kEnd + "junk"},
        {"empty time text", std::string("_\2a\0\0", 5) + std::string(4, '\0') + kEnd},
    };
    for (const auto& c : cases) {
        WritePayload("bad.arc", c.payload);
        EXPECT_THROW(Extract("bad.arc"), FormatError) << c.what;
    }
}

TEST_F(RootServerArchiveTest, LengthLimitStopsExtractionAndKeepsEarlierFiles) {
    WritePayload("big.arc",
                 Record("first.txt", 10, "0123456789") + Record("second.txt", 5000, std::string(5000, 's')) + kEnd);
    EXPECT_THROW(ExtractArchive(Location("big.arc"), Location("out"), true, 1000), UntrustedByteLimitExceeded);
    EXPECT_EQ(ReadFile("out/first.txt"), "0123456789");
    EXPECT_NO_THROW(ExtractArchive(Location("big.arc"), Location("out"), true, 100000));
    EXPECT_EQ(ReadFile("out/second.txt").size(), 5000u);
}

TEST_F(RootServerArchiveTest, WriterRefusesBadEntries) {
    MakeDirectory("conf");
    WriteFile("file", "f");
    // A sparse file one byte past the size field's range.
    WriteFile("huge", "");
    ASSERT_EQ(::truncate(Path("huge").c_str(), 4294967295LL), 0);
    FileWritingPath target(Location("w.arc"));
    ArchiveWriter writer(target);
    EXPECT_THROW(writer.AddEntry(Location("conf"), "conf", kEntryTime), ArchiveWriterError);
    EXPECT_THROW(writer.AddEntry(Location("conf"), "", kEntryTime), ArchiveWriterError);
    EXPECT_THROW(writer.AddEntry(Location("file"), std::string(255, 'n').c_str(), kEntryTime), ArchiveWriterError);
    EXPECT_THROW(writer.AddEntry(Location("huge"), "huge", kEntryTime), ArchiveWriterError);
    EXPECT_THROW(writer.AddEntry(Location("missing"), "missing", kEntryTime), FileItemError);
}

TEST_F(RootServerArchiveTest, WriterAcceptsDirectoryWithSeparatorAndLongestName) {
    MakeDirectory("conf");
    WriteFile("file", "f");
    {
        FileWritingPath target(Location("w.arc"));
        ArchiveWriter writer(target);
        writer.AddEntry(Location("conf"), "conf/", kEntryTime);
        writer.AddEntry(Location("file"), std::string(254, 'n').c_str(), kEntryTime);
        writer.Finish();
    }
    Extract("w.arc");
    EXPECT_TRUE(Exists("out/conf"));
    EXPECT_EQ(ReadFile("out/" + std::string(254, 'n')), "f");
}

TEST(RootServerArchiveNamesTest, SanitizeArchivePath) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"../x", "__/x"}, {"C:/x", "C_/x"},       {"/etc", "etc"},    {"%2e%2e", "_2e_2e"}, {"   ", "_"},
        {"\t\r\n/", "_"}, {"a/b.txt", "a/b.txt"}, {"a%5Cb", "a_5Cb"}, {"a%41", "a%41"},     {"x/../y", "x/__/y"},
        {"", "_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SanitizeArchivePath(Stringy(c.name)).view(), c.expected) << c.name;
    }
}

TEST(RootServerArchiveNamesTest, BaseNameAndReservedNames) {
    EXPECT_EQ(ArchiveBaseName(Stringy("a/b\\c.txt")).view(), "c.txt");
    EXPECT_EQ(ArchiveBaseName(Stringy("../x")).view(), "x");
    EXPECT_EQ(ArchiveBaseName(Stringy("a/..")).view(), "__");
    EXPECT_EQ(ArchiveBaseName(Stringy("..")).view(), "__");
    EXPECT_EQ(ArchiveBaseName(Stringy("C:x")).view(), "C_x");
    for (const char* name : {"Index.txt", "INDEX.TXT", "archive.dat", "Index.tmp", "_partial"}) {
        EXPECT_TRUE(IsReservedUploadName(name)) << name;
    }
    for (const char* name : {"", "Index.txt.bak", "data", "x_"}) {
        EXPECT_FALSE(IsReservedUploadName(name)) << name;
    }
}

}  // namespace
