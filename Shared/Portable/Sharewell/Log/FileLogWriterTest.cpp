/*
 * Checks the file writer from the shape of a time stamp to the exact bytes on disk. One test sends
 * lines through LogStream and a registered writer, while others call FormatLine or WriteLines
 * directly to look at the default time, a missing folder and the journal copy. Files live in a
 * temporary folder made by each test that writes.
 */
#include "Sharewell/Log/FileLogWriter.h"

#include <gtest/gtest.h>

#include <regex>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogTime.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Time/TimeText.h"

TEST(LogFileWriter, CurrentLocalTimeHasTheTimeTextShape) {
    EXPECT_TRUE(std::regex_match(CurrentLocalLogTime(), std::regex("[A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} \\d{4} "
                                                                   "\\d\\d:\\d\\d:\\d\\d [+-]\\d{4}")))
        << CurrentLocalLogTime();
}

TEST(LogFileWriter, AppendsExactLinesOfEnabledLogsOnly) {
    test_support::TemporaryFolder directory;
    const std::string path = directory.Path("tool.log");
    // The second round opens the same path with a new writer, so the result shows that existing
    // lines are kept.
    for (int round = 0; round < 2; ++round) {
        auto* writer = new FileLogWriter(path);
        // The instant is in microseconds: 1767618245 seconds is 13:04:05 UTC, and the offset of
        // 3600 seconds makes it 14:04:05 +0100.
        writer->SetTimeSource([] { return FormatInstant(Instant(1767618245000000), 3600); });
        writer->Enable("file_debug");
        writer->Enable("file_critical");
        // The registration ends with the round, so the queued lines have to be in the file before
        // it is read below.
        LogWriterRegistration registration(writer);
        LogStream("file_debug") << "round " << round;
        LogStream("file_never_enabled") << "not written";
        LogStream("file_critical") << "tab\tand line\nbreak";
    }
    const std::string round =
        "Mon, 05 Jan 2026 14:04:05 +0100 -- round %\r\n"
        "Mon, 05 Jan 2026 14:04:05 +0100 -- tab\tand line\nbreak\r\n";
    std::string expected = round;
    expected.replace(expected.find('%'), 1, "0");
    std::string second = round;
    second.replace(second.find('%'), 1, "1");
    EXPECT_EQ(test_support::ReadWholeFile(path), expected + second);
}

TEST(LogFileWriter, FormatLineUsesTheCurrentLocalTimeByDefault) {
    FileLogWriter writer("unused");
    std::string line = writer.FormatLine("debug", "text");
    EXPECT_TRUE(std::regex_match(line, std::regex(".+ [+-]\\d{4} -- text\r\n"))) << line;
}

TEST(LogFileWriter, WritingIntoAMissingDirectoryRaises) {
    test_support::TemporaryFolder directory;
    // Opening creates a missing file but not a missing folder.
    FileLogWriter writer(directory.Path("missing/tool.log"));
    EXPECT_THROW(writer.WriteLines({"line\r\n"}), DirectoryNotFoundError);
}

TEST(LogFileWriter, LinesGoToTheJournalAsWellWhileStandardErrorIsIt) {
    test_support::TemporaryFolder directory;
    const std::string path = directory.Path("service.log");
    FileLogWriter writer(path);
    // The line break inside the second text must survive in the journal; just the ending CR LF is
    // replaced by LF.
    const std::vector<std::string> lines = {"first -- a\r\n", "second -- b\nc\r\n"};
    struct Case {
        const char* what;
        bool journal;
        std::string expected;
    };
    const Case cases[] = {
        {"standard error is the journal", true, "first -- a\nsecond -- b\nc\n"},
        {"JOURNAL_STREAM names another stream", false, ""},
    };
    for (const Case& c : cases) {
        JournalStreamCapture journal(c.journal);
        // The second case needs a fresh answer: the true remembered from the first belongs to
        // another text of the variable.
        EXPECT_EQ(IsStandardErrorTheJournal(), c.journal) << c.what;
        writer.WriteLines(lines);
        EXPECT_EQ(journal.Text(), c.expected) << c.what;
    }
    // The file receives the batch in both cases, whatever the journal gets.
    EXPECT_EQ(test_support::ReadWholeFile(path), lines[0] + lines[1] + lines[0] + lines[1]);
    EXPECT_FALSE(IsStandardErrorTheJournal());  // a console run
}
