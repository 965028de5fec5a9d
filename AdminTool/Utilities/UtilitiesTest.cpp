#include <gtest/gtest.h>

#include "AdminTool/Utilities/CancelOnlyStatusUpdater.h"
#include "AdminTool/Utilities/IntervalText.h"
#include "AdminTool/Utilities/TextLines.h"
#include "AdminTool/Utilities/TextLinesInternal.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"

namespace {

TEST(IntervalText, InWords) {
    EXPECT_EQ(FormatIntervalInWords(TimeInterval::Seconds(90)), "1 minute, 30 seconds");
    EXPECT_EQ(FormatIntervalInWords(TimeInterval(86400000001LL)), "1 day, 1 microsecond");
    EXPECT_EQ(FormatIntervalInWords(TimeInterval::Days(15) + TimeInterval::Milliseconds(2)),
              "2 weeks, 1 day, 2 milliseconds");
    EXPECT_EQ(FormatIntervalInWords(TimeInterval()), "");
    EXPECT_EQ(FormatIntervalInWords(TimeInterval::Seconds(-5)), "");
}

TEST(TextLines, EveryLineEmptyOnesIncluded) {
    std::deque<std::string> lines;
    SplitIntoLines(ConstData("one\r\ntwo\n\nthree"), lines);
    EXPECT_EQ(lines, (std::deque<std::string>{"one", "two", "", "three"}));
    lines.clear();
    SplitIntoLines(ConstData("last\n"), lines);
    EXPECT_EQ(lines, (std::deque<std::string>{"last", ""}));
    lines.clear();
    SplitIntoLines(ConstData(std::string_view("ab\0cd\nx", 7)), lines);
    EXPECT_EQ(lines, (std::deque<std::string>{"ab", "x"})) << "a piece ends at its NUL byte";
}

TEST(CancelOnlyStatusUpdater, TextsGoToTheDebugLogAndNothingStops) {
    CapturedLines lines;
    const LogWriterRegistration registration(
        std::make_unique<CapturingLogWriter>(lines, std::initializer_list<std::string>{"debug"}));
    CancelOnlyStatusUpdater status;
    status.SetStatus("Exporting master action site...");
    status.LogMessage("ERROR: something");
    status.SetRange(0, 10);
    status.Step();
    EXPECT_FALSE(status.IsAbortRequested());
    LogManager::Instance().Flush();
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"Exporting master action site...", "ERROR: something"}));
}

}  // namespace
