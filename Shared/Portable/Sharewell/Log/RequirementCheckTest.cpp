/*
 * Checks the failure lines through a writer that captures the "critical" log, and the behaviour
 * when the test registers no writer.
 */
#include "Sharewell/Log/RequirementCheck.h"

#include <gtest/gtest.h>

#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"

TEST(LogRequirementCheck, AFailedConditionWritesItsTextPathAndLineToCritical) {
    CapturedLines record;
    unsigned failedLine = 0;
    bool result = true;
    {
        // The registration is scoped to this block, so the lines are read after it has ended.
        LogWriterRegistration registration(
            std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"critical"}));
        int columns = 5;
        EXPECT_TRUE(REQUIREMENT(columns == 5));
        // The expected line number is that of the next statement, so the two must stay adjacent.
        failedLine = __LINE__ + 1;
        result = REQUIREMENT(columns < 5);
        CheckRequirement(false);
        // A path outside the source tree is expected back unshortened.
        ReportRequirementFailure("siteName.length() <= 64", "/elsewhere/CustomSiteName.cpp", 31);
    }
    EXPECT_FALSE(result);
    std::vector<std::string> lines = record.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "REQUIREMENT FAILURE: columns < 5 (Shared/Portable/Sharewell/Log/RequirementCheckTest.cpp:" +
                            std::to_string(failedLine) + ")");
    EXPECT_TRUE(lines[1].starts_with("REQUIREMENT FAILURE: false (")) << lines[1];
    EXPECT_EQ(lines[2], "REQUIREMENT FAILURE: siteName.length() <= 64 (/elsewhere/CustomSiteName.cpp:31)");
}

TEST(LogRequirementCheck, WithoutACriticalWriterNothingHappensAndNothingThrows) {
    EXPECT_NO_THROW(EXPECT_FALSE(REQUIREMENT(1 + 1 == 3)));
    // Null condition and path are written as empty texts.
    EXPECT_NO_THROW(ReportRequirementFailure(nullptr, nullptr, 0));
}
