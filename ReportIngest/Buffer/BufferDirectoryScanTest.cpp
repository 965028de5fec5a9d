#include "ReportIngest/Buffer/BufferDirectoryScan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReportIngest/Testing/ReportGenerator.h"
#include "Sharewell/Compressed/ByteRangeReader.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/ReportSender/HandedBackReports.h"
#include "Sharewell/ReportSender/ReportInflation.h"
#include "Sharewell/ReportSender/ReportSender.h"

namespace {

// A handler that takes every message whose text starts with "MSG" and fails
// on others the way a parser would: "NAN" raises NotANumeral, "DB!" a
// failure that is not the file's.
class RecordingHandler : public ReportMessageHandler {
public:
    struct PassFailure {};

    void HandleMessage(DataReader& reader) override {
        std::string text;
        char buffer[100];
        while (reader.HasMore()) {
            const std::size_t got = reader.ReadSome(MutableData(buffer, sizeof buffer));
            if (got == 0) break;
            text.append(buffer, got);
        }
        if (text.rfind("NAN", 0) == 0) throw NotANumeral();
        if (text.rfind("DB!", 0) == 0) throw PassFailure();
        if (text.rfind("MSG", 0) != 0) throw ExceptionPL("not a message");
        messages.push_back(text);
    }
    std::uint32_t GetAcceptedMessageCount() const override { return static_cast<std::uint32_t>(messages.size()); }
    bool IsPassFailure() override {
        try {
            throw;
        } catch (const PassFailure&) {
            return true;
        } catch (...) {
            return false;
        }
    }

    std::vector<std::string> messages;
};

std::string BigEndian64(std::uint64_t value) {
    std::string bytes(8, '\0');
    for (int i = 7; i >= 0; --i, value >>= 8) bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xff);
    return bytes;
}

std::string Record(const std::string& body) { return "PRFILE:" + BigEndian64(body.size()) + body; }

class BufferScanTest : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        MakeDirectory("buffer");
        MakeDirectory("bad");
        registration_ = std::make_unique<LogWriterRegistration>(
            std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical", "debug"}));
    }
    void TearDown() override {
        registration_.reset();
        TestFolder::TearDown();
    }

    // A compressed archive file holding the records, in the buffer.
    void WriteArchive(const std::string& name, const std::vector<std::string>& records,
                      CompressedFileWriter::Mode mode = CompressedFileWriter::Mode::Deflated) {
        CompressedFileWriter writer(Location("buffer/" + name), mode);
        for (const std::string& record : records) writer.Receive(ConstData(record));
        writer.End();
        writer.Close();
    }
    std::string ArchiveBytes(const std::vector<std::string>& records) {
        WriteArchive("_scratch", records);
        std::string bytes = ReadFile("buffer/_scratch");
        ::unlink(Path("buffer/_scratch").c_str());
        return bytes;
    }

    BufferScanSettings Settings(std::uint32_t group = 1000) {
        BufferScanSettings settings;
        settings.directory = Location("buffer");
        settings.maximumMessageGroupSize = group;
        const std::string bad = Path("bad");
        settings.badDocuments.directory = [bad] { return bad; };
        settings.badDocuments.keep = [] { return 50u; };
        return settings;
    }
    // Entries of the folder other than handed-back report files: what is
    // left for the next pass.
    std::size_t ReportEntryCount(const std::string& relative) const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Path(relative)))
            if (!IsHandedBackReportName(entry.path().filename().string())) ++count;
        return count;
    }
    std::vector<std::string> Lines() {
        LogManager::Instance().Flush();
        return lines_.Lines();
    }
    bool Logged(const std::string& part) {
        const std::vector<std::string> lines = Lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    CapturedLines lines_;
    std::unique_ptr<LogWriterRegistration> registration_;
    RecordingHandler handler_;
};

TEST_F(BufferScanTest, PlainFilesAreReadAndDeletedOnlyWhenAsked) {
    WriteFile("buffer/0000000000000001", "MSG number one");
    WriteFile("buffer/_0000000000000001", "MSG half written");
    MakeDirectory("buffer/0000000000000002");
    BufferDirectoryScan scan(Settings(), handler_, nullptr);
    scan.ScanBufferDirectory();
    EXPECT_EQ(handler_.messages, std::vector<std::string>{"MSG number one"});
    EXPECT_TRUE(Exists("buffer/0000000000000001")) << "nothing is deleted before the rows are committed";
    EXPECT_EQ(scan.DeleteFinishedFiles(), 1u);
    EXPECT_FALSE(Exists("buffer/0000000000000001"));
    EXPECT_TRUE(Exists("buffer/_0000000000000001"));
    EXPECT_TRUE(Exists("buffer/0000000000000002"));
}

// A pass of many files deletes them over several threads: every finished
// file goes, and only those.
TEST_F(BufferScanTest, ManyFinishedFilesAreAllDeletedAndNoOthers) {
    const auto name = [](int number) {
        const std::string digits = std::to_string(number);
        return "buffer/" + std::string(16 - digits.size(), '0') + digits;
    };
    for (int i = 1; i <= 500; ++i) WriteFile(name(i), "MSG number " + std::to_string(i));
    WriteFile("buffer/_0000000000000999", "MSG half written");
    BufferDirectoryScan scan(Settings(400), handler_, nullptr);
    scan.ScanBufferDirectory();
    ASSERT_EQ(scan.GetFinishedFiles().size(), 400u);
    EXPECT_EQ(scan.DeleteFinishedFiles(), 400u);
    EXPECT_TRUE(scan.GetFinishedFiles().empty());
    for (int i = 1; i <= 500; ++i) EXPECT_EQ(Exists(name(i)), i > 400) << i;
    EXPECT_TRUE(Exists("buffer/_0000000000000999"));
}

// A committed pass's files are handed back under "_~" names, emptied (their
// content given up: no limit counts a handed-back file), while the directory
// holds fewer handed-back files than the bound, and deleted beyond it; a
// handed-back file is never read as a report, and one already under the
// name a file would be handed back as (the root server may be writing over
// it) is never replaced.
TEST_F(BufferScanTest, FinishedFilesAreHandedBackUpToTheBoundAndNeverReadAgain) {
    struct Case {
        const char* name;
        std::uint32_t bound;
        int lyingThere;  // handed-back files in the directory before the pass
        int files;       // report files of the pass
        int handedBack;  // of them handed back
    };
    const Case cases[] = {
        {"room for all", 4096, 0, 300, 300},
        {"bound reached within the pass", 250, 100, 300, 150},
        {"bound reached before the pass", 50, 60, 40, 0},
        {"no handing back", 0, 0, 20, 0},
    };
    const auto name = [](int number) {
        const std::string digits = std::to_string(number);
        return std::string(16 - digits.size(), '0') + digits;
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Path("buffer"));
        MakeDirectory("buffer");
        for (int i = 0; i < c.lyingThere; ++i)
            WriteFile("buffer/" + HandedBackReportName(name(100000 + i)), "MSG an old one " + std::to_string(i));
        for (int i = 1; i <= c.files; ++i) WriteFile("buffer/" + name(i), "MSG number " + std::to_string(i));
        handler_.messages.clear();
        BufferScanSettings settings = Settings();
        settings.maximumHandedBackFiles = c.bound;
        BufferDirectoryScan scan(settings, handler_, nullptr);
        scan.ScanBufferDirectory();
        EXPECT_EQ(handler_.messages.size(), static_cast<std::size_t>(c.files)) << c.name;
        EXPECT_EQ(scan.GetHandedBackFoundCount(), static_cast<std::size_t>(c.lyingThere)) << c.name;
        EXPECT_EQ(scan.DeleteFinishedFiles(), static_cast<std::size_t>(c.files)) << c.name;
        EXPECT_EQ(scan.GetHandedBackCount(), static_cast<std::size_t>(c.handedBack)) << c.name;
        EXPECT_EQ(ReportEntryCount("buffer"), 0u) << c.name;
        EXPECT_EQ(EntryCount("buffer"), static_cast<std::size_t>(c.lyingThere + c.handedBack)) << c.name;
        int kept = 0;
        for (int i = 1; i <= c.files; ++i) {
            const std::string back = "buffer/" + HandedBackReportName(name(i));
            if (!Exists(back)) continue;
            ++kept;
            EXPECT_EQ(ReadFile(back), "") << c.name;
        }
        EXPECT_EQ(kept, c.handedBack) << c.name;

        // The next walk finds no report in them.
        handler_.messages.clear();
        BufferDirectoryScan next(settings, handler_, nullptr);
        next.ScanBufferDirectory();
        EXPECT_TRUE(handler_.messages.empty()) << c.name;
        EXPECT_TRUE(next.GetFinishedFiles().empty()) << c.name;
        EXPECT_EQ(next.GetHandedBackFoundCount(), static_cast<std::size_t>(c.lyingThere + c.handedBack)) << c.name;
    }

    // A handed-back name that is taken already stays as it is; the finished
    // file is deleted instead.
    std::filesystem::remove_all(Path("buffer"));
    MakeDirectory("buffer");
    WriteFile("buffer/" + HandedBackReportName(name(1)), "being written over");
    WriteFile("buffer/" + name(1), "MSG number 1");
    handler_.messages.clear();
    BufferDirectoryScan scan(Settings(), handler_, nullptr);
    scan.ScanBufferDirectory();
    EXPECT_EQ(scan.DeleteFinishedFiles(), 1u);
    EXPECT_EQ(scan.GetHandedBackCount(), 0u);
    EXPECT_FALSE(Exists("buffer/" + name(1)));
    EXPECT_EQ(ReadFile("buffer/" + HandedBackReportName(name(1))), "being written over");
}

// A service stopped while it handed back a committed pass's files leaves
// some emptied under their finished names: the next walk hands them back
// again, no bad document and no line of a damaged file, and reads the
// reports beside them.
TEST_F(BufferScanTest, EmptiedFilesLeftByAStoppedServiceAreHandedBackNotKept) {
    WriteFile("buffer/0000000000000001", "");
    WriteFile("buffer/0000000000000002", "MSG between them");
    WriteFile("buffer/0000000000000003", "");
    BufferDirectoryScan scan(Settings(), handler_, nullptr);
    scan.ScanBufferDirectory();
    EXPECT_EQ(handler_.messages, (std::vector<std::string>{"MSG between them"}));
    EXPECT_EQ(scan.GetFinishedFiles().size(), 3u);
    EXPECT_EQ(scan.DeleteFinishedFiles(), 3u);
    EXPECT_EQ(scan.GetHandedBackCount(), 3u);
    EXPECT_EQ(ReportEntryCount("buffer"), 0u);
    EXPECT_EQ(EntryCount("bad"), 0u);
    EXPECT_FALSE(Logged("EndOfFileError"));
    EXPECT_FALSE(Logged("Unexpected exception"));
}

TEST_F(BufferScanTest, ArchivesNestedAndStoredAreWalked) {
    const std::string inner = ArchiveBytes({Record("MSG inner 1"), Record("MSG inner 2")});
    WriteArchive("0000000000000003", {Record("MSG outer 1"), Record(inner), Record("MSG outer 2")});
    WriteArchive("0000000000000004", {Record("MSG stored")}, CompressedFileWriter::Mode::Stored);
    BufferDirectoryScan scan(Settings(), handler_, nullptr);
    scan.ScanBufferDirectory();
    std::vector<std::string> got = handler_.messages;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got,
              (std::vector<std::string>{"MSG inner 1", "MSG inner 2", "MSG outer 1", "MSG outer 2", "MSG stored"}));
    EXPECT_EQ(scan.GetFinishedFiles().size(), 2u);
    EXPECT_EQ(EntryCount("bad"), 0u);
}

TEST_F(BufferScanTest, BadRecordIsDiscardedAndTheArchiveKeptAsBadDocument) {
    WriteArchive("0000000000000005", {Record("MSG first"), Record("NAN second"), Record("MSG third")});
    BufferDirectoryScan scan(Settings(), handler_, nullptr);
    scan.ScanBufferDirectory();
    EXPECT_EQ(handler_.messages, (std::vector<std::string>{"MSG first", "MSG third"}));
    EXPECT_TRUE(
        Logged("Chunk of compressed file in buffer included non-numeral where numeral was expected; "
               "discarding chunk.  ("));
    EXPECT_TRUE(Logged("Encountered at least one error while processing archive file "));
    EXPECT_TRUE(Exists("bad/0000000000000005"));
    EXPECT_EQ(scan.GetFinishedFiles().size(), 1u);
}

// A damaged file is kept as a bad document and the next file is still read.
// Of a damaged archive nothing is used that no sound checksum vouches for:
// not the messages before the damage of the file's own archive, but those of
// a sound archive inside it; a record damaged on its own (too short to be a
// message, nested too deep) goes alone.
TEST_F(BufferScanTest, CorruptFilesAreKeptAndTheNextFileIsStillRead) {
    struct Case {
        const char* name;
        std::string content;
        const char* line;
        std::vector<std::string> messages;  // of the damaged file that go on
    };
    std::string badChecksum = ArchiveBytes({Record("MSG before damage")});
    badChecksum[9] = static_cast<char>(badChecksum[9] ^ 0x55);
    std::string soundInside = ArchiveBytes({Record("MSG plain record"), Record(ArchiveBytes({Record("MSG vouched")}))});
    soundInside[9] = static_cast<char>(soundInside[9] ^ 0x55);
    const std::string tooDeep = [&] {
        std::string bytes = "MSG deep nesting";
        for (int level = 0; level < 17; ++level) bytes = ArchiveBytes({Record(bytes)});
        return bytes;
    }();
    const Case cases[] = {
        {"00000000000000a1", "MSG", "EndOfFileError (38) encountered reading file ", {}},
        {"00000000000000a2",
         std::string("##SC001\0garbage that is not deflated", 36),
         "Unexpected exception encountered parsing file ",
         {}},
        {"00000000000000a3", "not a message at all", "Unexpected exception encountered parsing file ", {}},
        {"00000000000000a4", badChecksum, "Unexpected exception encountered parsing file ", {}},
        {"00000000000000a5", soundInside, "Unexpected exception encountered parsing file ", {"MSG vouched"}},
        {"00000000000000a6",
         ArchiveBytes({Record("MSG12345"), Record("1234")}),
         "Encountered at least one error while processing archive file ",
         {"MSG12345"}},
        {"00000000000000a7", tooDeep, "Encountered at least one error while processing archive file ", {}},
    };
    for (const Case& c : cases) {
        WriteFile("buffer/" + std::string(c.name), c.content);
        WriteFile("buffer/" + std::string(c.name) + "0", "MSG after " + std::string(c.name));
        handler_.messages.clear();
        BufferDirectoryScan scan(Settings(), handler_, nullptr);
        scan.ScanBufferDirectory();
        std::vector<std::string> expected = c.messages;
        expected.push_back("MSG after " + std::string(c.name));
        EXPECT_EQ(handler_.messages, expected) << c.name;
        EXPECT_TRUE(Logged(std::string(c.line) + Path("buffer/" + std::string(c.name)))) << c.name;
        EXPECT_TRUE(Exists("bad/" + std::string(c.name))) << c.name;
        scan.DeleteFinishedFiles();
        EXPECT_EQ(ReportEntryCount("buffer"), 0u) << c.name;
    }
    EXPECT_TRUE(
        Logged("Part of compressed file in buffer is damaged or past a limit; discarding it.  (Report "
               "archives are nested 16 levels deep, more than allowed.)"));
}

// A record counts as met, for passing over its copies, only once it was read
// sound: the copy of a record dropped with a damaged archive around it, or
// for its depth, is read where it stands (before, it was passed over as the
// copy of one that gave nothing).
TEST_F(BufferScanTest, ACopyOfARecordDroppedWithItsArchiveOrForItsDepthIsRead) {
    const std::string agent = ArchiveBytes({Record("MSG agent")});
    std::string damaged = ArchiveBytes({Record(agent), Record("MSG in the damaged one")});
    damaged[9] = static_cast<char>(damaged[9] ^ 0x55);  // its checksum
    WriteArchive("0000000000000001", {Record(damaged), Record(agent)});
    // The first time one level deeper than allowed, the second at depth 1.
    std::string deep = agent;
    for (int level = 0; level < 15; ++level) deep = ArchiveBytes({Record(deep)});
    WriteArchive("0000000000000002", {Record(deep), Record(agent)});
    BufferDirectoryScan scan(Settings(), handler_, nullptr);
    scan.ScanBufferDirectory();
    EXPECT_EQ(handler_.messages, (std::vector<std::string>{"MSG agent", "MSG agent"}));
    for (const char* name : {"0000000000000001", "0000000000000002"}) {
        EXPECT_TRUE(Logged("Encountered at least one error while processing archive file " +
                           Path(std::string("buffer/") + name) +
                           " in buffer; the archive was processed, but at least one part of it was discarded: 1 of "
                           "its 1 reports went on, 0 were discarded, and 1 damaged parts; from a sender unknown."))
            << name;
    }
}

// The limit on one archive is on by default. A record that is an archive
// past it goes alone; a file whose own archive passes it is kept as a bad
// document, the messages read before it going on.
TEST_F(BufferScanTest, CompressedLengthLimitDiscardsOversizedArchives) {
    EXPECT_TRUE(BufferScanSettings().checkCompressedMessageSize);
    const std::string large = std::string("MSG ") + std::string(5000, 'x');
    WriteArchive("00000000000000d1", {Record("MSG first"), Record(large), Record("MSG never read")});
    WriteArchive("00000000000000d2",
                 {Record("MSG outer"), Record(ArchiveBytes({Record("MSG one inside")})),
                  Record(ArchiveBytes({Record("MSG two inside"), Record(large)})), Record("MSG outer again")});
    WriteArchive("00000000000000d3", {Record("MSG small enough")});
    BufferScanSettings settings = Settings();
    settings.maximumCompressedMessageSize = 1000;
    settings.maximumMessageSize = 0;
    BufferDirectoryScan scan(settings, handler_, nullptr);
    scan.ScanBufferDirectory();
    EXPECT_EQ(handler_.messages, (std::vector<std::string>{"MSG first", "MSG outer", "MSG one inside",
                                                           "MSG outer again", "MSG small enough"}));
    EXPECT_TRUE(Logged("Report file " + Path("buffer/00000000000000d1") +
                       " in buffer goes past a limit on what one file may cost; keeping it as a bad document after "
                       "the reports before the limit: A compressed file has exceeded the length limit set for its "
                       "reader. (1 of its 1 reports went on, 0 were discarded; from a sender unknown)"));
    EXPECT_TRUE(Logged("Encountered at least one error while processing archive file " +
                       Path("buffer/00000000000000d2") +
                       " in buffer; the archive was processed, but at least one part of it was discarded: 3 of its 3 "
                       "reports went on, 0 were discarded, and 1 damaged parts; from a sender unknown."));
    EXPECT_TRUE(Exists("bad/00000000000000d1"));
    EXPECT_TRUE(Exists("bad/00000000000000d2"));
    EXPECT_FALSE(Exists("bad/00000000000000d3"));
    EXPECT_EQ(scan.GetFinishedFiles().size(), 3u);
}

// All archives of one file share one budget of decompressed bytes, whatever
// their level: a file of archives nested in archives, none of them large,
// stops once they add up past it, keeping the messages read before as they
// would be kept from a file cut short, and the file beside it is still read.
// A record that passes it holding more than half of it by itself (a bomb
// among a relay's records, or in a first tier's bundle within a second
// tier's) goes alone, and its neighbours after it go in, within twice the
// budget in all. Nesting is allowed as deep as an agent's archive forwarded
// through fourteen tiers of relays; a record nested deeper goes alone.
TEST_F(BufferScanTest, NestedArchivesShareOneBudgetAndDepthIsBounded) {
    // Archives of alike but different records (copies of one are passed
    // over, below).
    const auto nested = [&](std::size_t archives) {
        std::vector<std::string> records;
        for (std::size_t index = 0; index < archives; ++index)
            records.push_back(Record(ArchiveBytes({Record("MSG" + std::to_string(index) + std::string(3000, 'x'))})));
        return ArchiveBytes(records);
    };
    const std::string copies =
        ArchiveBytes(std::vector<std::string>(4, Record(ArchiveBytes({Record("MSG " + std::string(3000, 'x'))}))));
    const auto wrapped = [&](int levels) {
        std::string bytes = "MSG wrapped";
        for (int level = 0; level < levels; ++level) bytes = ArchiveBytes({Record(bytes)});
        return bytes;
    };
    // The bomb: each level holds many copies of the one below, so a file of
    // a few hundred bytes would decompress to hundreds of megabytes.
    const std::string bomb = [&] {
        std::string level = ArchiveBytes({Record("MSG " + std::string(200000, 'a'))});
        for (int fanOut = 0; fanOut < 2; ++fanOut) level = ArchiveBytes(std::vector<std::string>(400, Record(level)));
        return level;
    }();
    ASSERT_LT(bomb.size(), 4096u);
    struct Case {
        const char* name;
        std::string content;
        std::size_t messages;
        const char* line;  // of the file kept as a bad document; none: not kept
    };
    const char* const pastTheLimit =
        " in buffer goes past a limit on what one file may cost; keeping it as a bad document";
    // A relay's bundle of an agent's archive, a bomb (8 alike archives, some
    // 24 KB inflated) and another agent's archive; a second tier's bundle of
    // such a bundle and one more; a bundle of three bombs, which passes twice
    // the budget (the copies of the first one's archives in the others are
    // read, that one dropped).
    const std::string agent = ArchiveBytes({Record("MSG agent")});
    const std::string otherAgent = ArchiveBytes({Record("MSG other agent")});
    const std::string relayBundle = ArchiveBytes({Record(agent), Record(nested(8)), Record(otherAgent)});
    const std::string secondTier = ArchiveBytes(
        {Record(ArchiveBytes({Record(otherAgent), Record(nested(8)), Record(ArchiveBytes({Record("MSG third")}))})),
         Record(ArchiveBytes({Record("MSG fourth")}))});
    const std::string threeBombs = ArchiveBytes(
        {Record("MSG before"), Record(nested(8)), Record(nested(9)), Record(nested(10)), Record("MSG after")});
    const char* const partsDropped = " in buffer; the archive was processed, but at least one part";
    const Case cases[] = {
        // Three archives: 3 x 3,019 bytes of records and the outer archive's.
        {"00000000000000e1", nested(3), 3, nullptr},
        {"00000000000000e7", relayBundle, 2, partsDropped},
        {"00000000000000e8", secondTier, 3, partsDropped},
        {"00000000000000e9", threeBombs, 1, pastTheLimit},
        // Four pass the budget of 10,000 bytes although each archive alone
        // stays far below it: the first three went on before.
        {"00000000000000e2", nested(4), 3, pastTheLimit},
        // Four copies of one: its message, once.
        {"00000000000000e6", copies, 1, nullptr},
        // Copies passed over at every level, the one message left passes it.
        {"00000000000000e3", bomb, 0, pastTheLimit},
        {"00000000000000e4", wrapped(15), 1, nullptr},
        {"00000000000000e5", wrapped(16), 0, partsDropped},
    };
    BufferScanSettings settings = Settings();
    settings.maximumDecompressedFileBytes = 10000;
    EXPECT_EQ(BufferScanSettings().maxMessageDepth, 15u);
    EXPECT_EQ(BufferScanSettings().maximumDecompressedFileBytes, 64u << 20);
    for (const Case& c : cases) {
        WriteFile("buffer/" + std::string(c.name), c.content);
        WriteFile("buffer/" + std::string(c.name) + "0", "MSG after " + std::string(c.name));
        handler_.messages.clear();
        BufferDirectoryScan scan(settings, handler_, nullptr);
        scan.ScanBufferDirectory();
        EXPECT_EQ(handler_.messages.size(), c.messages + 1) << c.name;
        EXPECT_EQ(handler_.messages.back(), "MSG after " + std::string(c.name)) << c.name;
        EXPECT_EQ(Exists("bad/" + std::string(c.name)), c.line != nullptr) << c.name;
        if (c.line) {
            EXPECT_TRUE(Logged(Path("buffer/" + std::string(c.name)) + c.line)) << c.name;
        }
        EXPECT_EQ(scan.DeleteFinishedFiles(), 2u) << c.name;
    }
    EXPECT_TRUE(
        Logged("The archives of the report file decompress to more than the limit of 10000 bytes for one "
               "file, all nesting levels counted."));
    EXPECT_TRUE(Logged("Report archives are nested 16 levels deep, more than allowed."));
    EXPECT_TRUE(
        Logged("Part of compressed file in buffer decompresses past the limit of 10000 bytes for one file by itself; "
               "discarding it, the parts beside it go on."));
}

// A message longer than the limit is discarded: a plain file whole, a record
// of an archive alone. The bytes handed on end the walk between files.
TEST_F(BufferScanTest, LongMessagesAreDiscardedAndMessageBytesEndTheWalk) {
    WriteFile("buffer/00000000000000f1", "MSG " + std::string(2000, 'x'));
    WriteArchive("00000000000000f2",
                 {Record("MSG before"), Record("MSG " + std::string(2000, 'y')), Record("MSG after")});
    BufferScanSettings settings = Settings();
    settings.maximumMessageSize = 1000;
    BufferDirectoryScan scan(settings, handler_, nullptr);
    scan.ScanBufferDirectory();
    EXPECT_EQ(handler_.messages, (std::vector<std::string>{"MSG before", "MSG after"}));
    EXPECT_TRUE(Logged("Unexpected exception encountered parsing file "));
    EXPECT_TRUE(Logged("Chunk of compressed file in buffer is longer than a message may be; discarding chunk.  ("));
    EXPECT_TRUE(Exists("bad/00000000000000f1"));
    EXPECT_TRUE(Exists("bad/00000000000000f2"));
    scan.DeleteFinishedFiles();

    WriteFile("buffer/00000000000000f3", "MSG three " + std::string(40, 'z'));
    WriteFile("buffer/00000000000000f4", "MSG four");
    WriteFile("buffer/00000000000000f5", "MSG five");
    settings.maximumMessageGroupBytes = 55;
    handler_.messages.clear();
    BufferDirectoryScan limited(settings, handler_, nullptr);
    limited.ScanBufferDirectory();
    EXPECT_EQ(handler_.messages.size(), 2u);
    EXPECT_TRUE(limited.IsGroupFull());
    EXPECT_EQ(limited.GetMessageBytes(), 58u);
}

TEST_F(BufferScanTest, PassFailureEndsTheWalkAndLeavesTheFile) {
    WriteFile("buffer/00000000000000b1", "DB! lost connection");
    BufferDirectoryScan scan(Settings(), handler_, nullptr);
    EXPECT_THROW(scan.ScanBufferDirectory(), RecordingHandler::PassFailure);
    EXPECT_TRUE(scan.GetFinishedFiles().empty());
    EXPECT_TRUE(Exists("buffer/00000000000000b1"));
    EXPECT_EQ(EntryCount("bad"), 0u);
}

TEST_F(BufferScanTest, UnreadableFileIsLeftForLater) {
    // A name that cannot be opened (a link to nothing) is a file error other
    // than end of file: the file stays and nothing is kept or marked.
    MakeLink(Path("nowhere"), "buffer/00000000000000c1");
    WriteFile("buffer/00000000000000c2", "MSG after the unreadable one");
    BufferDirectoryScan scan(Settings(), handler_, nullptr);
    scan.ScanBufferDirectory();
    EXPECT_EQ(handler_.messages, std::vector<std::string>{"MSG after the unreadable one"});
    EXPECT_EQ(scan.GetFinishedFiles().size(), 1u);
    EXPECT_TRUE(Logged("File IO error (2) encountered reading file "));
    EXPECT_EQ(EntryCount("bad"), 0u);
    scan.DeleteFinishedFiles();
    EXPECT_TRUE(Exists("buffer/00000000000000c1"));
}

TEST_F(BufferScanTest, GroupLimitStopsBetweenFilesAndStopFlagEndsTheWalk) {
    for (int i = 0; i < 12; ++i) WriteFile("buffer/f" + std::to_string(100 + i), "MSG number " + std::to_string(i));
    BufferDirectoryScan first(Settings(5), handler_, nullptr);
    first.ScanBufferDirectory();
    EXPECT_TRUE(first.IsGroupFull());
    EXPECT_EQ(handler_.messages.size(), 5u);
    first.DeleteFinishedFiles();
    EXPECT_EQ(ReportEntryCount("buffer"), 7u);

    std::atomic<bool> stop{true};
    BufferDirectoryScan stopped(Settings(), handler_, &stop);
    stopped.ScanBufferDirectory();
    EXPECT_EQ(handler_.messages.size(), 5u);
    EXPECT_FALSE(stopped.IsGroupFull());
}

}  // namespace

// A sender's archive files cost it what they decompress, once each. Archives
// read in turns (here every archive: none counts as honest content) go after
// every plain report of the walk; once a sender has spent its budget of the
// period, its further archives wait in the directory, while its plain
// reports and other senders' archives (and those of files naming no sender,
// which share one account) go on.
TEST_F(BufferScanTest, ASendersArchivesWaitOnceItsBudgetIsSpentAndOthersGoOn) {
    const std::string payload = Record("MSG " + std::string(996, 'x'));  // 1,015 bytes decompressed
    const auto archive = [&](const std::string& name, const std::string& sender) {
        WriteArchive(name, {payload});
        if (!sender.empty()) {
            ASSERT_TRUE(WriteReportSender(Location("buffer/" + name), sender));
        }
    };
    archive("0000000000000001", "127.0.0.5");
    archive("0000000000000002", "127.0.0.5");
    archive("0000000000000003", "127.0.0.5");
    WriteFile("buffer/0000000000000004", "MSG plain from the same sender");
    ASSERT_TRUE(WriteReportSender(Location("buffer/0000000000000004"), "127.0.0.5"));
    archive("0000000000000005", "127.0.0.5");
    archive("0000000000000006", "127.0.0.2");
    archive("0000000000000007", "");

    SenderDecompressionBudget senders(2 * payload.size() + 1, std::chrono::seconds(3600));
    BufferScanSettings settings = Settings();
    settings.senderBudget = &senders;
    settings.maximumDecompressedFileBytes = 100000;
    settings.honestInflation = 0;
    BufferDirectoryScan scan(settings, handler_, nullptr);
    scan.ScanBufferDirectory();
    // Three archives read (the third while room was left), then the sender waits.
    EXPECT_EQ(handler_.messages.size(), 6u);
    EXPECT_EQ(scan.GetWaitingFileCount(), 1u);
    EXPECT_EQ(scan.GetTakenFileCount(), 6u);
    std::vector<std::string> finished;
    for (const FileLocation& file : scan.GetFinishedFiles()) finished.push_back(file.GetLeafName());
    EXPECT_EQ(finished, (std::vector<std::string>{"0000000000000004", "0000000000000001", "0000000000000006",
                                                  "0000000000000007", "0000000000000002", "0000000000000003"}));
    // Each archive was decompressed once.
    EXPECT_EQ(senders.GetSpent("127.0.0.5"), 3 * payload.size());
    EXPECT_EQ(senders.GetSpent("127.0.0.2"), payload.size());
    EXPECT_EQ(senders.GetSpent(""), payload.size());
    EXPECT_TRUE(
        Logged("Report archives from 127.0.0.5 wait for the next 3600 seconds: they decompressed 3045 bytes "
               "in this period, the most one sender may (2031); first waiting: " +
               Path("buffer/0000000000000005")));
    scan.DeleteFinishedFiles();

    // The next walk in the same period: the file still waits, logged once.
    BufferDirectoryScan again(settings, handler_, nullptr);
    again.ScanBufferDirectory();
    EXPECT_EQ(again.GetWaitingFileCount(), 1u);
    EXPECT_TRUE(again.GetFinishedFiles().empty());
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.find(" wait for the next ") != std::string::npos; }),
        1);
}

// Many senders, each within its own budget: every archive in turns goes
// after the walk's plain reports and waits once the senders together reach
// their bound, logged once.
TEST_F(BufferScanTest, ManySendersArchivesInTurnsWaitAtTheirCommonBound) {
    const std::string payload = Record("MSG " + std::string(996, 'x'));  // 1,015 bytes decompressed
    const char* const senders[] = {"127.0.1.1", "127.0.1.2", "127.0.1.3", "127.0.1.4", "127.0.1.5"};
    int number = 1;
    const auto name = [&] {
        char text[17];
        std::snprintf(text, sizeof text, "%016d", number++);
        return std::string(text);
    };
    for (int round = 0; round < 2; ++round) {
        for (const char* sender : senders) {
            const std::string file = name();
            WriteArchive(file, {payload});
            ASSERT_TRUE(WriteReportSender(Location("buffer/" + file), sender));
        }
    }
    const std::string plain = name();
    WriteFile("buffer/" + plain, "MSG ordinary");
    ASSERT_TRUE(WriteReportSender(Location("buffer/" + plain), "127.0.0.2"));

    SenderDecompressionBudget budget(1u << 30, std::chrono::seconds(3600), 3 * payload.size() + 1);
    BufferScanSettings settings = Settings();
    settings.senderBudget = &budget;
    settings.honestInflation = 0;
    BufferDirectoryScan scan(settings, handler_, nullptr);
    scan.ScanBufferDirectory();
    std::vector<std::string> finished;
    for (const FileLocation& file : scan.GetFinishedFiles()) finished.push_back(file.GetLeafName());
    // The plain report, then one archive of each sender in turn until the
    // senders together passed their bound.
    EXPECT_EQ(finished, (std::vector<std::string>{plain, "0000000000000001", "0000000000000002", "0000000000000003",
                                                  "0000000000000004"}));
    EXPECT_EQ(scan.GetWaitingFileCount(), 6u);
    EXPECT_EQ(budget.GetAllSendersSpent(), 4 * payload.size());
    EXPECT_TRUE(
        Logged("Report archives of every sender wait for the next 3600 seconds: all senders' archives "
               "decompressed " +
               std::to_string(4 * payload.size()) +
               " bytes in this period, the most they may together (3046); plain reports and honest content go on; "
               "first waiting: " +
               Path("buffer/0000000000000005")));
}

// Honest content goes in at once, in name order, whatever the budgets and
// whatever waits: agents' archives, a relay's bundle of them, a relay's
// bundle naming its agent, beside bombs that inflate past what honest
// content of their size does (stored archives nested in one deflated
// archive: every level counts the message again). A bomb is found at its
// first look, bounded to honest content's bytes, and is read whole later in
// its party's turns, within its party's budget; the further bombs of that
// party get no first look. Honest content still counts in its sender's
// spending, and passes budgets spent without waiting.
TEST_F(BufferScanTest, HonestContentGoesInAtOnceWhateverTheBudgetsAndBombsWaitInTheirTurns) {
    const auto bomb = [&](int number) {
        std::string bytes = "NAN " + std::to_string(number) + std::string(500000, 'a');
        for (int level = 0; level < 14; ++level) {
            WriteArchive("_scratch", {Record(bytes)}, CompressedFileWriter::Mode::Stored);
            bytes = ReadFile("buffer/_scratch");
        }
        return ArchiveBytes({Record(bytes)});
    };
    const std::string firstBomb = bomb(1);
    ::unlink(Path("buffer/_scratch").c_str());
    ASSERT_FALSE(InflatesAsHonestContent(firstBomb.size(), 15 * 500000));
    std::vector<std::string> agents;
    for (int agent = 0; agent < 3; ++agent) {
        std::string report = "MSG agent " + std::to_string(agent);
        for (int row = 0; row < 2000; ++row) report += " row " + std::to_string(row * 7919 % 10007);
        agents.push_back(ArchiveBytes({Record(report)}));
    }
    const auto write = [&](const std::string& name, const std::string& content, const std::string& sender,
                           const std::string& agent = std::string()) {
        WriteFile("buffer/" + name, content);
        ASSERT_TRUE(WriteReportSender(Location("buffer/" + name), sender));
        if (!agent.empty()) {
            ASSERT_TRUE(WriteReportAgent(Location("buffer/" + name), agent));
        }
    };
    write("0000000000000001", firstBomb, "127.0.0.9");
    write("0000000000000002", bomb(2), "127.0.0.9");
    write("0000000000000003", agents[0], "127.0.0.2");
    write("0000000000000004", ArchiveBytes({Record(agents[1]), Record(agents[2])}), "127.0.0.1");
    write("0000000000000005", bomb(3), "127.0.0.1", "10.0.0.7");
    write("0000000000000006", agents[2], "127.0.0.1", "10.0.0.8");
    ::unlink(Path("buffer/_scratch").c_str());
    // Budgets all spent already, but for the bombs' sender's.
    SenderDecompressionBudget budget(4u << 20, std::chrono::seconds(3600), 8u << 20);
    const auto now = SenderDecompressionBudget::Clock::now();
    budget.Spend({"127.0.0.1", ""}, 4u << 20, now);
    budget.Spend({"127.0.0.3", ""}, 4u << 20, now);
    BufferScanSettings settings = Settings();
    settings.senderBudget = &budget;
    BufferDirectoryScan scan(settings, handler_, nullptr);
    scan.ScanBufferDirectory();
    std::vector<std::string> finished;
    for (const FileLocation& file : scan.GetFinishedFiles()) finished.push_back(file.GetLeafName().substr(15));
    // The honest files in name order; the bombs' first looks found them
    // past honest content; the all senders' budget holds every bomb back.
    EXPECT_EQ(finished, (std::vector<std::string>{"3", "4", "6"}));
    EXPECT_EQ(handler_.messages.size(), 4u);
    EXPECT_EQ(scan.GetWaitingFileCount(), 3u);
    // A first look costs what honest content of the file's size may (and
    // the last reads of its levels past it), far from the bomb's 7.5 MB; the
    // second bomb of the same sender had none.
    const std::uint64_t look = (firstBomb.size() + 1) * kMostHonestInflation;
    EXPECT_GT(budget.GetSpent("127.0.0.9"), look - 64);
    EXPECT_LT(budget.GetSpent("127.0.0.9"), look + look / 2);
    EXPECT_TRUE(budget.WentPastHonestLately({"127.0.0.9", ""}, now));
    EXPECT_TRUE(budget.WentPastHonestLately({"127.0.0.1", "10.0.0.7"}, now));
    EXPECT_FALSE(budget.WentPastHonestLately({"127.0.0.1", ""}, now));
    EXPECT_FALSE(budget.WentPastHonestLately({"127.0.0.1", "10.0.0.8"}, now));
    EXPECT_GT(budget.GetPartySpent({"127.0.0.1", "10.0.0.8"}), 0u);
    EXPECT_TRUE(
        Logged("Report file " + Path("buffer/0000000000000005") + " from 10.0.0.7 through 127.0.0.1 inflates past "));
    EXPECT_TRUE(Logged("Report archives of every sender wait for the next 3600 seconds"));
    scan.DeleteFinishedFiles();

    // With room in the budgets, the bombs are read whole in their turns,
    // each kept as a bad document with what became of it.
    SenderDecompressionBudget fresh(64u << 20, std::chrono::seconds(3600));
    for (const char* name : {"0000000000000001", "0000000000000002", "0000000000000005"})
        fresh.NoteFilePastHonest(name);
    settings.senderBudget = &fresh;
    settings.maximumDecompressedFileBytes = 1u << 20;
    handler_.messages.clear();
    BufferDirectoryScan turns(settings, handler_, nullptr);
    turns.ScanBufferDirectory();
    EXPECT_TRUE(handler_.messages.empty());
    EXPECT_EQ(turns.GetFinishedFiles().size(), 1u);
    EXPECT_EQ(turns.GetDeferredFileCount(), 2u);
    EXPECT_TRUE(Exists("bad/" + turns.GetFinishedFiles().front().GetLeafName()));
}

// The accounts start afresh with each period, and a limit of 0 bounds
// nothing.
TEST(SenderDecompressionBudget, AccountsStartAfreshEachPeriod) {
    using Clock = SenderDecompressionBudget::Clock;
    using Wait = SenderDecompressionBudget::Wait;
    const Clock::time_point start = Clock::now();
    const ReportParty a{"a", ""};
    const ReportParty b{"b", ""};
    SenderDecompressionBudget budget(100, std::chrono::seconds(60));
    EXPECT_TRUE(budget.HasRoom(a, start));
    budget.Spend(a, 150, start);
    EXPECT_FALSE(budget.HasRoom(a, start + std::chrono::seconds(59)));
    EXPECT_TRUE(budget.HasRoom(b, start + std::chrono::seconds(59)));
    EXPECT_TRUE(budget.FirstWaitOfPeriod(a, Wait::Sender, start + std::chrono::seconds(59)));
    EXPECT_FALSE(budget.FirstWaitOfPeriod(a, Wait::Sender, start + std::chrono::seconds(59)));
    EXPECT_TRUE(budget.HasRoom(a, start + std::chrono::seconds(60)));
    EXPECT_EQ(budget.GetSpent("a"), 0u);
    EXPECT_TRUE(budget.FirstWaitOfPeriod(a, Wait::Sender, start + std::chrono::seconds(61)));

    // The period before is remembered for the turns, not the one before it.
    EXPECT_EQ(budget.GetRecentSpent("a"), 150u);
    budget.Spend(a, 20, start + std::chrono::seconds(61));
    EXPECT_EQ(budget.GetRecentSpent("a"), 170u);
    EXPECT_EQ(budget.GetRecentPartySpent(a), 170u);
    budget.Spend(b, 5, start + std::chrono::seconds(120));
    EXPECT_EQ(budget.GetRecentSpent("a"), 20u);
    budget.Spend(b, 5, start + std::chrono::seconds(300));  // a period with nothing in between
    EXPECT_EQ(budget.GetRecentSpent("a"), 0u);
    EXPECT_EQ(budget.GetRecentSpent("b"), 5u);

    SenderDecompressionBudget unlimited(0, std::chrono::seconds(60));
    unlimited.Spend(a, 1ull << 40, start);
    EXPECT_TRUE(unlimited.HasRoom(a, start));
    EXPECT_EQ(unlimited.GetRecentSpent("a"), 1ull << 40);  // kept for the turns without a limit too

    // All senders together: each within its own limit, the common one
    // reached; the sender's own limit is named first.
    SenderDecompressionBudget common(100, std::chrono::seconds(60), 250);
    common.Spend(a, 90, start);
    common.Spend(b, 90, start);
    EXPECT_EQ(common.MustWait({"c", ""}, start), Wait::None);
    common.Spend({"c", ""}, 99, start);
    EXPECT_EQ(common.MustWait({"d", ""}, start), Wait::AllSenders);
    common.Spend(a, 10, start);
    EXPECT_EQ(common.MustWait(a, start), Wait::Sender);
    EXPECT_TRUE(common.FirstWaitOfPeriod(a, Wait::AllSenders, start));
    EXPECT_FALSE(common.FirstWaitOfPeriod(b, Wait::AllSenders, start));
    EXPECT_EQ(common.MustWait({"d", ""}, start + std::chrono::seconds(60)), Wait::None);
    EXPECT_EQ(common.GetAllSendersSpent(), 0u);
    EXPECT_TRUE(common.FirstWaitOfPeriod(a, Wait::AllSenders, start + std::chrono::seconds(60)));
}

// A relay's naming of the agents behind it divides its limit, never adds to
// it: each party of a sender (an agent named, or the sender's own files) may
// spend the sender's limit over its parties of the period, and the sender's
// own limit holds for all of them together. A party that sent a file past
// honest content is known for this period and the next, and the files found
// so are forgotten once gone from the directory.
TEST(SenderDecompressionBudget, PartiesOfASenderDivideItsLimit) {
    using Clock = SenderDecompressionBudget::Clock;
    using Wait = SenderDecompressionBudget::Wait;
    const Clock::time_point start = Clock::now();
    const ReportParty bomber{"127.0.0.1", "10.0.0.66"};
    const ReportParty neighbour{"127.0.0.1", "10.0.0.7"};
    const ReportParty relay{"127.0.0.1", ""};
    SenderDecompressionBudget budget(300, std::chrono::seconds(60));
    // Alone, one party may take the sender's whole limit.
    EXPECT_EQ(budget.MustWait(bomber, start), Wait::None);
    budget.Spend(bomber, 160, start);
    EXPECT_EQ(budget.MustWait(bomber, start), Wait::None);
    // Once its neighbour counts among the sender's parties, it has had its share.
    EXPECT_EQ(budget.MustWait(neighbour, start), Wait::None);
    EXPECT_EQ(budget.GetShare("127.0.0.1"), 150u);
    EXPECT_EQ(budget.MustWait(bomber, start), Wait::Party);
    EXPECT_TRUE(budget.FirstWaitOfPeriod(bomber, Wait::Party, start));
    EXPECT_FALSE(budget.FirstWaitOfPeriod(bomber, Wait::Party, start));
    EXPECT_TRUE(budget.FirstWaitOfPeriod(neighbour, Wait::Party, start));
    budget.Spend(neighbour, 100, start);
    EXPECT_EQ(budget.MustWait(relay, start), Wait::None);
    EXPECT_EQ(budget.GetShare("127.0.0.1"), 100u);
    EXPECT_EQ(budget.MustWait(neighbour, start), Wait::Party);
    // Together they reach the sender's limit: every party of it waits.
    budget.Spend(relay, 40, start);
    EXPECT_EQ(budget.GetSpent("127.0.0.1"), 300u);
    EXPECT_EQ(budget.MustWait(relay, start), Wait::Sender);
    EXPECT_EQ(budget.MustWait({"127.0.0.1", "10.0.0.99"}, start), Wait::Sender);
    EXPECT_EQ(budget.MustWait({"127.0.0.2", "10.0.0.66"}, start), Wait::None);
    // The turns go between the parties by what each spent of late.
    EXPECT_EQ(budget.GetRecentPartySpent(bomber), 160u);
    EXPECT_EQ(budget.GetRecentPartySpent(relay), 40u);

    budget.NotePastHonest(bomber, start);
    EXPECT_TRUE(budget.WentPastHonestLately(bomber, start + std::chrono::seconds(90)));
    EXPECT_FALSE(budget.WentPastHonestLately(neighbour, start + std::chrono::seconds(90)));
    EXPECT_FALSE(budget.WentPastHonestLately(bomber, start + std::chrono::seconds(200)));

    budget.NoteFilePastHonest("0000000000000001");
    budget.NoteFilePastHonest("0000000000000002");
    budget.ForgetFilesPastHonestUnless([](const std::string& name) { return name == "0000000000000002"; });
    EXPECT_FALSE(budget.IsFilePastHonest("0000000000000001"));
    EXPECT_TRUE(budget.IsFilePastHonest("0000000000000002"));
}

// Messages kept while a file is read: in memory up to the bound, then in a
// temporary file (a message crossing the bound moves there whole), each cut
// to the bytes kept and read back unchanged.
TEST(LeafMessageSpool, MessagesSpillPastTheMemoryBoundAndReadBackWhole) {
    LeafMessageSpool spool(5000, 4096);
    const std::vector<std::string> messages = {std::string(3000, 'a'), std::string(3000, 'b'), std::string(9000, 'c'),
                                               "d"};
    for (const std::string& message : messages) {
        ByteRangeReader reader{ConstData(message)};
        spool.Take(reader);
    }
    ASSERT_EQ(spool.GetCount(), 4u);
    EXPECT_EQ(spool.Read(0), messages[0]);
    EXPECT_EQ(spool.Read(1), messages[1]);
    EXPECT_EQ(spool.Read(2), std::string(5000, 'c'));
    EXPECT_EQ(spool.Read(3), "d");
    EXPECT_EQ(spool.GetKeptBytes(), 3000u + 3000u + 5000u + 1u);
}

// Within one walk the archives in turns stop once the walk's archives
// decompressed one file's bound together: the plain report goes in this
// walk, before them, the sender's third archive in the next walk, which the
// walk asks for at once. Honest content is read whatever the walk's
// archives cost.
TEST_F(BufferScanTest, ASendersArchivesBeyondOneFilesBoundWaitForTheNextWalk) {
    const std::string payload = Record("MSG " + std::string(996, 'x'));
    for (const char* name : {"0000000000000001", "0000000000000002", "0000000000000003"}) {
        WriteArchive(name, {payload});
        ASSERT_TRUE(WriteReportSender(Location(std::string("buffer/") + name), "127.0.0.5"));
    }
    WriteFile("buffer/0000000000000004", "MSG ordinary");
    SenderDecompressionBudget senders(1u << 30, std::chrono::seconds(3600));
    BufferScanSettings settings = Settings();
    settings.senderBudget = &senders;
    settings.maximumDecompressedFileBytes = 1500;  // more than one archive, less than two
    settings.honestInflation = 0;                  // every archive read in turns
    BufferDirectoryScan scan(settings, handler_, nullptr);
    scan.ScanBufferDirectory();
    EXPECT_EQ(scan.GetFinishedFiles().size(), 3u);  // the plain report and two archives
    EXPECT_EQ(scan.GetDeferredFileCount(), 1u);
    EXPECT_TRUE(scan.IsGroupFull());
    ASSERT_EQ(handler_.messages.size(), 3u);
    EXPECT_EQ(handler_.messages[0], "MSG ordinary");
    scan.DeleteFinishedFiles();
    BufferDirectoryScan next(settings, handler_, nullptr);
    next.ScanBufferDirectory();
    EXPECT_EQ(next.GetFinishedFiles().size(), 1u);
    EXPECT_FALSE(next.IsGroupFull());
    next.DeleteFinishedFiles();

    for (const char* name : {"0000000000000005", "0000000000000006", "0000000000000007"}) {
        WriteArchive(name, {payload});
        ASSERT_TRUE(WriteReportSender(Location(std::string("buffer/") + name), "127.0.0.5"));
    }
    settings.honestInflation = BufferScanSettings().honestInflation;
    BufferDirectoryScan honest(settings, handler_, nullptr);
    honest.ScanBufferDirectory();
    EXPECT_EQ(honest.GetFinishedFiles().size(), 3u);
    EXPECT_EQ(honest.GetDeferredFileCount(), 0u);
}

// A bomb costs its sender and the walk, not the reports beside it. Of a bomb
// of copies (an archive of thirty copies of one of thirty copies of one
// message), which an earlier ratio stopped, the copies are passed over: it
// costs a few dozen kilobytes, as honest content of its size may. A bomb of
// alike archives that are no copies (nine hundred records all different,
// some twenty kilobytes inflating to 58.5 MB, more than one honest file
// holds: here the longest message is a megabyte) is read: the ordinary
// archive and the plain report posted after two of them go in first, while
// each bomb had a first look of a megabyte; then a bomb is read within a
// file's bound in its sender's turn, charged to its sender, kept as a bad
// document with a line naming its sender and what became of its reports (a
// few of its records named), and the next one waits for the next walk. With
// the ratio set (it is off by default), a bomb is set aside the moment it
// passes it.
TEST_F(BufferScanTest, ABombCostsItsSenderAndTheWalkNotTheReportsBesideIt) {
    std::string copies = ArchiveBytes({Record("NAN " + std::string(65000, 'a'))});
    for (int fanOut = 0; fanOut < 2; ++fanOut) copies = ArchiveBytes(std::vector<std::string>(30, Record(copies)));
    ASSERT_LT(copies.size(), 512u);
    std::vector<std::string> middle;
    for (int outer = 0; outer < 30; ++outer) {
        std::vector<std::string> inner;
        for (int index = 0; index < 30; ++index)
            inner.push_back(
                Record(ArchiveBytes({Record("NAN " + std::to_string(outer * 30 + index) + std::string(65000, 'a'))})));
        middle.push_back(Record(ArchiveBytes(inner)));
    }
    const std::string bomb = ArchiveBytes(middle);
    ASSERT_LT(bomb.size(), 64u * 1024);
    std::string ordinary = "MSG";
    for (int row = 0; row < 2000; ++row) ordinary += " row " + std::to_string(row * 7919 % 10007);
    const auto write = [&](const std::string& name, const std::string& content, const std::string& sender) {
        WriteFile("buffer/" + name, content);
        if (!sender.empty()) {
            ASSERT_TRUE(WriteReportSender(Location("buffer/" + name), sender));
        }
    };
    write("0000000000000001", bomb, "127.0.0.9");
    write("0000000000000002", bomb, "");
    write("0000000000000003", ArchiveBytes({Record(ordinary)}), "127.0.0.2");
    write("0000000000000004", "MSG plain", "127.0.0.3");
    write("0000000000000006", copies, "127.0.0.8");
    EXPECT_EQ(BufferScanSettings().maximumDecompressionRatio, 0u);
    EXPECT_EQ(BufferScanSettings().honestInflation, kMostHonestInflation);
    SenderDecompressionBudget budget(0, std::chrono::seconds(3600));
    BufferScanSettings settings = Settings();
    settings.senderBudget = &budget;
    settings.maximumDecompressedFileBytes = 8u << 20;
    settings.maximumMessageSize = 1u << 20;
    BufferDirectoryScan scan(settings, handler_, nullptr);
    scan.ScanBufferDirectory();
    EXPECT_EQ(handler_.messages, (std::vector<std::string>{ordinary, "MSG plain"}));
    std::vector<std::string> finished;
    for (const FileLocation& file : scan.GetFinishedFiles()) finished.push_back(file.GetLeafName().substr(15));
    EXPECT_EQ(finished, (std::vector<std::string>{"3", "4", "6", "1"}));
    EXPECT_EQ(scan.GetDeferredFileCount(), 1u);
    EXPECT_TRUE(scan.IsGroupFull());
    EXPECT_LT(budget.GetSpent("127.0.0.8"), 100u * 1024);
    EXPECT_TRUE(
        Logged("0 of its 1 reports went on, 1 were discarded, 58 copies of archives in it passed over; from "
               "127.0.0.8."));
    EXPECT_GT(budget.GetSpent("127.0.0.9"), 8u << 20);
    // Its first look (the longest message and its records' heads at most)
    // and its reading in its turn (the file's bound).
    EXPECT_LE(budget.GetSpent("127.0.0.9"), (9u << 20) + (64u << 10) + 2);
    EXPECT_TRUE(Exists("bad/0000000000000001"));
    EXPECT_TRUE(Logged("Report file " + Path("buffer/0000000000000001") +
                       " in buffer goes past a limit on what one file may cost; keeping it as a bad document after "
                       "the reports before the limit: The archives of the report file decompress to more than the "
                       "limit of 8388608 bytes for one file, all nesting levels counted. (0 of its 128 reports went "
                       "on, 128 were discarded (the first 3 named above); from 127.0.0.9)"));
    const auto chunkLines = [&] {
        const std::vector<std::string> lines = Lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Chunk of compressed file in buffer included non-numeral") != std::string::npos;
        });
    };
    EXPECT_EQ(chunkLines(), 4);  // the copies' one and three of the other bomb's
    scan.DeleteFinishedFiles();

    BufferDirectoryScan next(settings, handler_, nullptr);
    next.ScanBufferDirectory();
    EXPECT_TRUE(Exists("bad/0000000000000002"));
    EXPECT_TRUE(Logged("the first 3 named above); from a sender unknown)"));
    EXPECT_EQ(chunkLines(), 7);
    next.DeleteFinishedFiles();

    // With the ratio set, the bomb is set aside once it passes it.
    write("0000000000000005", bomb, "127.0.0.9");
    settings.maximumDecompressionRatio = 256;
    const std::uint64_t spentBefore = budget.GetSpent("127.0.0.9");
    BufferDirectoryScan ratio(settings, handler_, nullptr);
    ratio.ScanBufferDirectory();
    EXPECT_TRUE(Logged("Report file " + Path("buffer/0000000000000005") +
                       " from 127.0.0.9 in buffer inflates past 256 times its size, more than any report does; "
                       "keeping it as a bad document: The archives of the report file decompress to more than 256 "
                       "times its " +
                       std::to_string(bomb.size()) + " bytes, all nesting levels counted."));
    EXPECT_LE(budget.GetSpent("127.0.0.9") - spentBefore, 256 * bomb.size() + 1);
}

namespace {

// Takes every message, counting them.
class CountingHandler : public ReportMessageHandler {
public:
    void HandleMessage(DataReader& reader) override {
        char buffer[4096];
        while (reader.HasMore() && reader.ReadSome(MutableData(buffer, sizeof buffer)) != 0) {}
        ++count;
    }
    std::uint32_t GetAcceptedMessageCount() const override { return count; }
    std::uint32_t count = 0;
};

}  // namespace

// The archives honest reports come in, as agents and relays make them of
// the report generator's messages (vntsamplereports writes the same) and of
// reports answering one property with many equal values, go in whole with
// the default bounds: an agent's archive of its report, a relay's of
// hundreds of plain reports or of its agents' archives, a second tier's of
// those. They inflate far past the ratio once taken to tell them from a
// bomb: the likeness of cloned computers' reports and a property's
// repeated values is what deflate finds, and each tier multiplies it. Yet
// each stays within what honest content inflates to (ReportInflation.h),
// so none waits for a budget or a turn.
TEST_F(BufferScanTest, HonestArchivesGoInWholeHoweverWellTheyCompress) {
    struct Shape {
        std::uint32_t computers;
        std::uint32_t patchels;
        std::size_t repeated;  // equal values of one property more
        bool cloned;           // every computer's report alike
    };
    const Shape shapes[] = {
        {500, 1, 0, false}, {200, 20, 0, false}, {50, 2000, 0, false}, {100, 20, 1300, true}, {3, 1, 100000, false}};
    std::vector<std::pair<std::string, std::string>> files;  // name, content
    int number = 0;
    const auto add = [&](const std::string& content) {
        char name[17];
        std::snprintf(name, sizeof name, "%016d", ++number);
        files.emplace_back(name, content);
        return content;
    };
    std::uint32_t messages = 0;
    for (const Shape& shape : shapes) {
        std::vector<std::string> reports;
        for (std::uint32_t computer = 0; computer < shape.computers; ++computer) {
            ReportGeneratorOptions options;
            options.ComputerCount = shape.cloned ? 1 : shape.computers;
            options.FirstComputerID = 1000 + (shape.cloned ? computer : 0);
            options.PatchelsPerSite = shape.patchels;
            ReportGenerator generator(options);
            std::string report = generator.MakeReport(shape.cloned ? 0 : computer, true);
            if (shape.repeated != 0) {
                const std::size_t end = report.find("===\n", report.find("SiteSubType: RetrievedProperties"));
                std::string rows = "700m:\n";
                for (std::size_t value = 0; value < shape.repeated; ++value) rows += "700: 0\n";
                report.insert(end, rows);
            }
            reports.push_back(report);
        }
        std::vector<std::string> agents;
        for (const std::string& report : reports) agents.push_back(MakeReportBundle({report}));
        add(agents.front());
        const std::string relayOfPlain = add(MakeReportBundle(reports));
        const std::string relayOfAgents = add(MakeReportBundle(agents));
        const std::string secondTier = add(MakeReportBundle({relayOfPlain, relayOfAgents}));
        add(MakeReportBundle({secondTier}));
        messages += 1 + 6 * shape.computers;
    }
    CountingHandler counting;
    SenderDecompressionBudget budget(0, std::chrono::seconds(3600));
    BufferScanSettings settings = Settings(1u << 30);
    settings.senderBudget = &budget;
    settings.maximumMessageGroupBytes = 0;
    settings.maximumDecompressedFileBytes = 0;  // the walk's share, not the file's bound, is not at stake here
    double highest = 0;
    for (const auto& [name, content] : files) {
        WriteFile("buffer/" + name, content);
        ASSERT_TRUE(WriteReportSender(Location("buffer/" + name), "127.0.3." + std::to_string(number--)));
    }
    BufferDirectoryScan scan(settings, counting, nullptr);
    scan.ScanBufferDirectory();
    EXPECT_EQ(counting.count, messages);
    EXPECT_EQ(EntryCount("bad"), 0u);
    number = static_cast<int>(files.size());
    std::uint64_t largest = 0;
    for (const auto& [name, content] : files) {
        const std::uint64_t spent = budget.GetSpent("127.0.3." + std::to_string(number--));
        highest = std::max(highest, static_cast<double>(spent) / content.size());
        largest = std::max(largest, spent);
        // Each within what honest content of its size inflates to: read at
        // once, in name order, at its first look.
        EXPECT_TRUE(InflatesAsHonestContent(content.size(), spent))
            << name << ": " << spent << " of " << content.size();
        EXPECT_FALSE(budget.IsFilePastHonest(name)) << name;
    }
    EXPECT_GT(highest, 256.0);
    // And none comes near a file's default bound.
    EXPECT_LT(largest, BufferScanSettings().maximumDecompressedFileBytes / 2);
    RecordProperty("HighestRatio", std::to_string(highest));
}

// The archives put off to the walk's second round go in turns by sender:
// the one that decompressed least of late first, one file a turn, so a
// sender's backlog does not stand in front of another's, and a sender that
// spent much before goes after both although its file is the oldest. Within
// a sender (a relay naming the agents behind it) the turns go between its
// parties the same way, so one agent's backlog goes one file at a time
// between its neighbours'. Plain reports go before them all.
TEST_F(BufferScanTest, ArchivesPutOffAreTakenInTurnsBySender) {
    const std::string payload = Record("MSG " + std::string(996, 'x'));  // 1,015 bytes decompressed
    const std::pair<const char*, const char*> archives[] = {
        {"0000000000000001", "127.0.0.30"}, {"0000000000000002", "127.0.0.10"}, {"0000000000000003", "127.0.0.10"},
        {"0000000000000004", "127.0.0.10"}, {"0000000000000005", "127.0.0.20"}, {"0000000000000006", "127.0.0.20"},
        {"0000000000000007", "127.0.0.20"}};
    for (const auto& [name, sender] : archives) {
        WriteArchive(name, {payload});
        ASSERT_TRUE(WriteReportSender(Location(std::string("buffer/") + name), sender));
    }
    WriteFile("buffer/0000000000000008", "MSG plain");
    // A relay: three files of one agent, then one of another and one of its own.
    const std::pair<const char*, const char*> relayed[] = {{"0000000000000009", "10.0.0.1"},
                                                           {"000000000000000a", "10.0.0.1"},
                                                           {"000000000000000b", "10.0.0.1"},
                                                           {"000000000000000c", "10.0.0.2"},
                                                           {"000000000000000d", ""}};
    for (const auto& [name, agent] : relayed) {
        WriteArchive(name, {payload});
        ASSERT_TRUE(WriteReportSender(Location(std::string("buffer/") + name), "127.0.0.40"));
        if (*agent != '\0') {
            ASSERT_TRUE(WriteReportAgent(Location(std::string("buffer/") + name), agent));
        }
    }
    SenderDecompressionBudget budget(0, std::chrono::seconds(3600));
    const auto now = SenderDecompressionBudget::Clock::now();
    // One sender spent more than the others will.
    budget.Spend({"127.0.0.30", ""}, 5000, now);
    BufferScanSettings settings = Settings();
    settings.senderBudget = &budget;
    settings.maximumDecompressedFileBytes = 100000;
    settings.honestInflation = 0;  // every archive read in turns
    BufferDirectoryScan scan(settings, handler_, nullptr);
    scan.ScanBufferDirectory();
    std::vector<std::string> finished;
    for (const FileLocation& file : scan.GetFinishedFiles()) finished.push_back(file.GetLeafName().substr(15));
    EXPECT_EQ(finished, (std::vector<std::string>{"8", "2", "5", "9", "3", "6", "c", "4", "7", "d", "a", "b", "1"}));
    EXPECT_EQ(budget.GetPartySpent({"127.0.0.40", "10.0.0.1"}), 3 * payload.size());
    EXPECT_EQ(budget.GetSpent("127.0.0.40"), 5 * payload.size());
}
