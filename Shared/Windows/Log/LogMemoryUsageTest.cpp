#include "Windows/Log/LogMemoryUsage.h"

#include <gtest/gtest.h>

#include <regex>

#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"

TEST(WindowsLogMemoryUsage, WritesCurrentAndRunningPeakFiguresToTheMemoryLog) {
    CapturedLines record;
    {
        LogWriterRegistration registration(
            std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"memory"}));
        LogMemoryUsage();
        std::vector<char> grown(64 << 20, 1);  // touched, so the resident size grows
        LogMemoryUsage();
        EXPECT_EQ(grown[12345], 1);
        LogMemoryUsage();
    }
    std::vector<std::string> lines = record.Lines();
    ASSERT_EQ(lines.size(), 3u);
    const std::regex shape(
        "Memory usage: resident (\\d+) KB \\(peak (\\d+) KB\\), private (\\d+) KB \\(peak (\\d+) KB\\), "
        "virtual (\\d+) KB \\(peak (\\d+) KB\\)");
    unsigned long long previousResidentPeak = 0;
    for (const std::string& line : lines) {
        std::smatch figures;
        ASSERT_TRUE(std::regex_match(line, figures, shape)) << line;
        for (int current : {1, 3, 5})
            EXPECT_LE(std::stoull(figures[current]), std::stoull(figures[current + 1])) << line;
        EXPECT_GT(std::stoull(figures[1]), 0u);
        EXPECT_GE(std::stoull(figures[2]), previousResidentPeak);
        previousResidentPeak = std::stoull(figures[2]);
    }
    // The peak keeps the 64 MiB block after it is gone.
    std::smatch first, last;
    std::regex_match(lines[0], first, shape);
    std::regex_match(lines[2], last, shape);
    EXPECT_GE(std::stoull(last[2]), std::stoull(first[1]) + 60 * 1024);
}

TEST(WindowsLogMemoryUsage, WritesNothingWhenTheMemoryLogIsOff) {
    CapturedLines record;
    {
        LogWriterRegistration registration(
            std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"debug"}));
        LogMemoryUsage();
    }
    EXPECT_TRUE(record.Lines().empty());
}
