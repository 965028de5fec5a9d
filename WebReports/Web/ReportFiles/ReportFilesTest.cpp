/*
 * Checks the file writers and file routines against real files in a temporary folder. The writer
 * tests compare sizes on disk with the limit arithmetic, and the purge test sets a manual clock
 * and backdates files to reach the exact age boundary. The last test goes the whole way: it
 * registers a page handler of its own, renders it through ReportToFile in two formats and reads
 * the files back.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/ReportFiles/ReportFileRoutinesInternal.h"
#include "WebReports/Web/ReportFiles/ReportFileWriters.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

class ReportFilesTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // Asks the file system, so bytes a writer still holds are not counted; the tests call it after
    // the block that owns writer and file has ended.
    std::uint64_t SizeOf(const std::string& name) const { return std::filesystem::file_size(Path(name)); }

    test_support::TemporaryFolder temporary_{"vnt-report-files"};
    // Taken from temporary_, so it must stay declared after it.
    const std::string folder_ = temporary_.Path();
};

// A writer that refuses every write (a client gone away).
class RefusingWriter : public ClientWriter {
public:
    bool Write(const void*, std::size_t) override { return false; }
    bool Read(void*, std::size_t, std::size_t& bytesRead) override {
        bytesRead = 0;
        return false;
    }
};

}  // namespace

TEST_F(ReportFilesTest, TheFileWriterStopsAtItsLimitLessTheNoticeReserve) {
    EXPECT_EQ(std::string_view(kReportTruncatedNotice).size(), 44u);
    // 1 MiB less the reserve of 44 + 10 bytes gives the 1048522 expected below.
    const std::uint32_t limit = 1048576;
    const std::string block(1000, 'x');
    {
        FileWritingPath file(FileLocation(Path("cut")));
        FileClientWriter writer(file, 0, limit);
        EXPECT_EQ(writer.GetLimit(), 1048522u);
        bool raised = false;
        // 1048 blocks fit whole and make 1048000 bytes; the next one has room for 522 and raises.
        // The bound of 2000 merely ends the loop should the limit never be reached.
        for (int i = 0; i < 2000 && !raised; ++i) {
            try {
                writer.Write(block.data(), block.size());
            } catch (const FileSizeLimitException& error) {
                raised = true;
                EXPECT_STREQ(error.GetMessage(), "File has reached its maximum size and can no longer be written to.");
            }
        }
        EXPECT_TRUE(raised);
        EXPECT_THROW(writer.Write("y", 1), FileSizeLimitException);  // every later write raises
        writer.Flush();
    }
    // Equal to the limit to the byte: the part of the last block that fitted was written, and the
    // refused "y" was not.
    EXPECT_EQ(SizeOf("cut"), 1048522u);
    {
        // One write that ends exactly at the limit is written whole and still raises.
        const std::string whole(1048522, 'z');
        FileWritingPath file(FileLocation(Path("exact")));
        FileClientWriter writer(file, 0, limit);
        EXPECT_THROW(writer.Write(whole.data(), whole.size()), FileSizeLimitException);
        EXPECT_THROW(writer.Write("y", 1), FileSizeLimitException);
    }
    EXPECT_EQ(SizeOf("exact"), 1048522u);
    {
        // Without a limit anything goes; a tiny limit keeps one byte.
        FileWritingPath file(FileLocation(Path("free")));
        FileClientWriter writer(file, 0, 0);
        // Twice 1000 blocks make 2000000 bytes, well beyond the limit of the cases above.
        for (int i = 0; i < 2000; ++i) EXPECT_TRUE(writer.Write(block.data(), block.size()));
        FileWritingPath small(FileLocation(Path("small")));
        // 10 is below the reserve, so the limit becomes 1: "a" reaches the file and "bc" does not.
        FileClientWriter tiny(small, 0, 10);
        EXPECT_THROW(tiny.Write("abc", 3), FileSizeLimitException);
    }
    EXPECT_EQ(SizeOf("free"), 2000000u);
    EXPECT_EQ(SizeOf("small"), 1u);
}

TEST_F(ReportFilesTest, TheTeeWritesBothAndAnswersForBoth) {
    MemoryClientWriter first;
    MemoryClientWriter second;
    RefusingWriter refusing;
    // A missing writer counts as success, so a tee without writers still answers true.
    EXPECT_TRUE(FileClientWriterTee(nullptr, nullptr).Write("a", 1));
    EXPECT_TRUE(FileClientWriterTee(&first, &second).Write("ab", 2));
    EXPECT_EQ(first.Output(), "ab");
    EXPECT_EQ(second.Output(), "ab");
    EXPECT_FALSE(FileClientWriterTee(&refusing, &second).Write("cd", 2));  // the second is written all the same
    EXPECT_EQ(second.Output(), "abcd");
    // The failing writer is now the second: the first has its byte already, and the answer is
    // false all the same.
    EXPECT_FALSE(FileClientWriterTee(&first, &refusing).Write("e", 1));
    EXPECT_EQ(first.Output(), "abe");
    // The first writer's exception leaves the second unwritten.
    FileWritingPath file(FileLocation(Path("full")));
    FileClientWriter full(file, 0, 60);  // room for 6 bytes
    // Ten bytes against room for six: the first writer raises from inside the tee before the
    // second gets its turn.
    EXPECT_THROW(FileClientWriterTee(&full, &second).Write("0123456789", 10), FileSizeLimitException);
    EXPECT_EQ(second.Output(), "abcd");
}

TEST_F(ReportFilesTest, OnlyExactlyCSVIsTheCSVExport) {
    MemoryClientWriter client;
    WebReportsHTML writer(client);
    // One writer serves all the cases, with CSV first, so the later ones also show that the mode
    // is set back and does not stay at CSV.
    for (const auto& [format, mode] : std::vector<std::pair<const char*, HTMLOutputMode>>{{"CSV", kOutputCSV},
                                                                                          {"csv", kOutputPrintable},
                                                                                          {"HTML", kOutputPrintable},
                                                                                          {"PDF", kOutputPrintable},
                                                                                          {"", kOutputPrintable}}) {
        ApplyReportFileFormat(format, writer);
        EXPECT_EQ(writer.GetOutputMode(), mode) << format;
    }
}

TEST_F(ReportFilesTest, GraphImageNamesAndTheirPurge) {
    // A clock that stands still makes the time in the names predictable and the ages below exact
    // to the second.
    ManualReportsClock clock(1200000000);
    ScopedReportsClock installed(clock);
    // The slash and the colon of the prefix become underscores; the seconds, a dash and the
    // counter follow.
    EXPECT_EQ(MakeGraphImageName(folder_, "a/b:c", 7), "a_b_c1200000000-7.png");
    // Nine forbidden characters give nine underscores, and the harmless "x" stays.
    EXPECT_EQ(SanitizeFileName("\\/:*?\"<>|x"), "_________x");
    // Files are aged by their last write against the clock.
    const auto make = [&](const std::string& name, std::int64_t age) {
        std::ofstream(Path(name)) << "x";
        FileItem item = FileItem::FileItemAt(FileLocation(Path(name)));
        // Instants count microseconds, hence the factor; the time set is the clock's time less the
        // wanted age.
        item.SetLastWriteTime(Instant((1200000000 - age) * 1000000));
        item.ApplyLastWriteTime();
    };
    // Exactly 30 minutes is not yet older than the limit, one second more is. These two files pin
    // that boundary.
    make("kept.png", 1800);
    make("old.png", 1801);
    make("old.gif", 5000);
    make("noextension", 5000);
    make("old.PNG", 5000);
    // Its name has the right extension, but a directory is not among the plain files the purge
    // lists.
    std::filesystem::create_directory(Path("folder.png"));
    // Called just for its purge; the name it returns does not matter here.
    MakeGraphImageName(folder_, "ann", 1);
    EXPECT_TRUE(std::filesystem::exists(Path("kept.png")));
    EXPECT_FALSE(std::filesystem::exists(Path("old.png")));
    EXPECT_TRUE(std::filesystem::exists(Path("old.gif")));
    EXPECT_TRUE(std::filesystem::exists(Path("noextension")));
    EXPECT_TRUE(std::filesystem::exists(Path("old.PNG")));  // the extension is compared with its case
    EXPECT_TRUE(std::filesystem::exists(Path("folder.png")));
    // A folder that cannot be listed is skipped.
    EXPECT_EQ(MakeGraphImageName(folder_ + "/missing", "x", 0), "x1200000000-0.png");
}

TEST_F(ReportFilesTest, FolderNamesReadingAndQuietDeletes) {
    std::vector<std::string> names;
    // Returning 0 lets the listing go on; a null name is kept as an empty text instead of being
    // skipped.
    EXPECT_EQ(CollectEntryName(&names, nullptr), 0);
    EXPECT_EQ(CollectEntryName(&names, "a"), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"", "a"}));

    std::filesystem::create_directories(Path("tree/sub"));
    // Expected in neither listing below, because names that begin with a dot are left out.
    std::filesystem::create_directories(Path(".hidden"));
    std::ofstream(Path("tree/sub/file")) << "content";
    std::ofstream(Path("plain")) << "text\0with nul";
    EXPECT_EQ(ListFolderNames(true, FileLocation(folder_)), (std::vector<std::string>{"tree"}));
    EXPECT_EQ(ListFolderNames(false, FileLocation(folder_)), (std::vector<std::string>{"plain"}));
    EXPECT_TRUE(ListFolderNames(true, FileLocation(Path("missing"))).empty());

    // The length of 4 must be given, since a string made from the literal alone would end at the
    // zero byte. Reading must return that byte and the 0xff unchanged.
    const std::string binary("a\0b\xff", 4);
    WriteBytesToFile(ConstData(binary), FileLocation(Path("binary")));
    EXPECT_EQ(ReadWholeFile(FileLocation(Path("binary"))), binary);
    EXPECT_THROW(ReadWholeFile(FileLocation(Path("missing"))), FileIOError);

    // The tree still holds a subfolder with a file, so this shows that the deletion goes all the
    // way down.
    EXPECT_EQ(DeleteDirectoryTreeQuietly(Path("tree")), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("tree")));
    // The folder is gone by now, and the failure comes back as -1 instead of an exception.
    EXPECT_EQ(DeleteDirectoryTreeQuietly(Path("tree")), -1);
}

TEST_F(ReportFilesTest, APageIsRenderedIntoAFileWithoutItsHTTPHead) {
    TemporaryInstallationRoot root;
    // The settings must exist before the configuration is reloaded on the next line, which is to
    // pick them up.
    CreateWebReportsSettingsKeys("localhost");
    WebReportsConfiguration::Instance().Reload();
    PageTable::Instance().SetPageHandler("ExistingArchiveFolders", [](PageContext& page) {
        // The handler asks for the head itself, so its absence from the file shows that the writer
        // left it out.
        page.writer.WriteHTMLResponseHead();
        page.writer.WriteEscapedText("mode " + std::to_string(page.writer.GetOutputMode()) + " for " +
                                     page.parameters.GetValueOrEmpty("marker") + " <b>");
    });
    NoSessionsGlobalState global;
    WebReportsDataContext context(global, nullptr);
    URLParameters parameters;
    // The %27 is an apostrophe in the query string and must reach the page decoded.
    parameters.ParseQueryString("page=ExistingArchiveFolders&marker=ann%27s");
    WebReportsUser user = WebReportsUser::ForName("ann");
    ReportToFile(context, parameters, user, FileLocation(Path("page.html")), "HTML");
    const std::string page = ReadWholeFile(FileLocation(Path("page.html")));
    EXPECT_EQ(page.find("HTTP/"), std::string::npos) << page;
    // Mode 3 is the printable version, in which the tag is escaped.
    EXPECT_NE(page.find("mode 3 for ann's &lt;b&gt;"), std::string::npos) << page;
    EXPECT_EQ(parameters.GetValueOrEmpty("marker"), "ann's");  // the caller's parameters are not taken from
    ReportToFile(context, parameters, user, FileLocation(Path("page.csv")), "CSV");
    // Mode 1 is the CSV export: the same call of the handler leaves the tag as it is, because
    // escaping depends on the output mode.
    EXPECT_NE(ReadWholeFile(FileLocation(Path("page.csv"))).find("mode 1 for ann's <b>"), std::string::npos);
    // The page table is one shared instance, so the handler is taken out again for the tests that
    // run later in the same process.
    PageTable::Instance().SetPageHandler("ExistingArchiveFolders", nullptr);
}
