// The console updater: which texts reach the stream and the named log, each
// as one line, and the abort question.

#include "Sharewell/Log/ConsoleStatusUpdater.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Sharewell/Log/LogTestSupport.h"

namespace {

TEST(ConsoleStatusUpdater, ShowsAndLogsTheTextsItIsToldTo) {
    // Each case gives the options, the exact stream content expected and the log lines expected.
    struct Case {
        const char* name;
        ConsoleStatusUpdater::Options options;
        std::string shown;
        std::vector<std::string> logged;
    };
    // The log name is set in the last case alone, so the first two must leave the captured log
    // empty even though their texts are shown.
    const Case cases[] = {
        {"everything shown", {}, "Creating tables.\nstatus one\nstatus two\n", {}},
        {"log lines kept off", {.showLogLines = false}, "status one\nstatus two\n", {}},
        {"status kept off, all in the log",
         {.showStatus = false, .showLogLines = false, .log = "console_status_log"},
         "",
         {"Creating tables.", "status one", "status two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture({"console_status_log"});
        std::ostringstream out;
        ConsoleStatusUpdater status(out, c.options);
        status.LogMessage("Creating tables.\n");
        status.SetStatus("status one");
        // The range and progress calls sit between the two status texts to check that they add
        // nothing to the stream or the log.
        status.SetRange(0, 10);
        status.SetValue(5);
        status.Step();
        status.SetStatus("status two\n");
        EXPECT_EQ(out.str(), c.shown);
        std::vector<std::string> lines = capture.Lines();
        // The first and last texts carry a line break and the middle one does not; stripping line
        // ends lets the texts alone be compared.
        for (std::string& line : lines)
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        EXPECT_EQ(lines, c.logged);
        // No question is set in these options, so the answer must be false without calling the
        // empty function.
        EXPECT_FALSE(status.IsAbortRequested());
    }
}

TEST(ConsoleStatusUpdater, AsksTheGivenQuestionWhetherToStop) {
    bool stop = false;
    std::ostringstream out;
    // The lambda refers to stop itself, so the change below is seen only if the updater asks again
    // on each call.
    ConsoleStatusUpdater status(out, {.abortRequested = [&stop] { return stop; }});
    EXPECT_FALSE(status.IsAbortRequested());
    stop = true;
    EXPECT_TRUE(status.IsAbortRequested());
}

}  // namespace
