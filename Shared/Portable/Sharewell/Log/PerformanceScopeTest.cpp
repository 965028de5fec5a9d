/*
 * Checks the text, order and indentation of the lines that timed scopes log, with the varying
 * milliseconds replaced by a fixed text. The order of declarations matters throughout: scopes
 * declared after the registration close before it, so their exit lines still find the writer.
 */
#include "Sharewell/Log/PerformanceScope.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <thread>

#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"

namespace {

std::unique_ptr<LogWriter> CapturePerformance(CapturedLines& record) {
    return std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"performance"});
}

// The lines with the elapsed milliseconds replaced by "N".
std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    // Only a time at the very end of a line is replaced: "Exiting Inner (12 ms)" becomes "Exiting
    // Inner (N ms)", while entry lines pass through unchanged.
    for (const std::string& line : lines)
        out.push_back(std::regex_replace(line, std::regex("\\(\\d+ ms\\)$"), "(N ms)"));
    return out;
}

}  // namespace

TEST(LogPerformanceScope, NestedScopesAreIndentedTwoSpacesPerLevel) {
    CapturedLines record;
    {
        LogWriterRegistration registration(CapturePerformance(record));
        // Outer has depth 0, Middle 1 and Inner 2, which gives indents of 0, 2 and 4 spaces.
        PerformanceScope outer("Outer");
        {
            PerformanceScope middle("Middle");
            PerformanceScope inner("Inner");
        }
        // Middle and Inner have closed, so the depth is back at 1 and Sibling is indented like
        // Middle. At the end of the block Sibling closes before Outer.
        PerformanceScope sibling("Sibling");
    }
    EXPECT_EQ(WithoutTimes(record.Lines()), (std::vector<std::string>{
                                                "Entering Outer",
                                                "  Entering Middle",
                                                "    Entering Inner",
                                                "    Exiting Inner (N ms)",
                                                "  Exiting Middle (N ms)",
                                                "  Entering Sibling",
                                                "  Exiting Sibling (N ms)",
                                                "Exiting Outer (N ms)",
                                            }));
}

TEST(LogPerformanceScope, NestingCountsPerThreadAndWhileTheLogIsOff) {
    CapturedLines record;
    // Takes depth 0 without writing a line, which is why Nested appears indented by two spaces.
    // Its own exit is never logged, since its entry was not.
    PerformanceScope unlogged("Unlogged");  // opened while nothing takes the log
    {
        LogWriterRegistration registration(CapturePerformance(record));
        PerformanceScope nested("Nested");
        // The counter of a new thread starts at 0, so OtherThread is not indented although two
        // scopes are open on this thread. The join fixes the order: both its lines come before
        // Nested closes.
        std::thread([] { PerformanceScope onOtherThread("OtherThread"); }).join();
    }
    EXPECT_EQ(WithoutTimes(record.Lines()), (std::vector<std::string>{
                                                "  Entering Nested",
                                                "Entering OtherThread",
                                                "Exiting OtherThread (N ms)",
                                                "  Exiting Nested (N ms)",
                                            }));
}

TEST(LogPerformanceScope, DisabledLogWritesNothing) {
    CapturedLines record;
    // Takes only the log "debug", so a writer is registered but "performance" still has no taker.
    LogWriterRegistration registration(
        std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"debug"}));
    { PerformanceScope scope("Quiet"); }
    // Without this a wrongly logged line could still be queued, and the check below would pass.
    LogManager::Instance().Flush();
    EXPECT_TRUE(record.Lines().empty());
}
