#include "Store/Patchel/AnalysisTemplate.h"

#include <gtest/gtest.h>

#include "Sharewell/Time/TimeErrors.h"

namespace {

std::string Part(const std::string& headers, const std::string& body,
                 const std::string& type = "application/x-vantrel-zazadivi-property") {
    return "--B\r\nContent-Type: " + type + "\r\n" + headers + "\r\n" + body + "\r\n";
}

std::string Template(const std::string& parts) {
    return "Content-Type: multipart/related; boundary=\"B\"\r\n\r\n" + parts + "--B--\r\n";
}

}  // namespace

TEST(AnalysisTemplate, ReadsOneDefinitionPerPropertyPart) {
    const std::string text =
        Template(Part("Subject: Free space\r\nX-Property-ID: 3\r\nX-Relevance-Evaluation-Period: 01:00:00\r\n"
                      "X-Keep-Statistics: TRUE\r\n",
                      "free space of\r\ndrive \"c:\"") +
                 Part("Subject: No number\r\n", "ignored") +
                 Part("Subject: Other type\r\nX-Property-ID: 4\r\n", "body", "text/plain") +
                 Part("Subject: Plain\r\nX-Property-ID: 5\r\n", "name of operating system"));
    AnalysisPropertyDefinitions definitions;
    ReadAnalysisTemplate(text, definitions);
    ASSERT_EQ(definitions.size(), 3u);
    EXPECT_EQ(definitions[0].PropertyID, 3u);
    EXPECT_EQ(definitions[0].Name, "Free space");
    // Each line but the one the boundary ends is followed by a blank.
    EXPECT_EQ(definitions[0].Relevance, "free space of drive \"c:\"");
    EXPECT_EQ(definitions[0].EvaluationPeriod, std::optional<TimeInterval>(TimeInterval::Hours(1)));
    EXPECT_TRUE(definitions[0].KeepStatistics);
    EXPECT_EQ(definitions[1].PropertyID, 4u);
    EXPECT_EQ(definitions[1].Relevance, "");  // a part of another type keeps an empty relevance
    EXPECT_EQ(definitions[2].PropertyID, 5u);
    EXPECT_FALSE(definitions[2].EvaluationPeriod.has_value());
    EXPECT_FALSE(definitions[2].KeepStatistics);
}

TEST(AnalysisTemplate, BadNumbersAndPeriodsFail) {
    AnalysisPropertyDefinitions definitions;
    EXPECT_THROW(ReadAnalysisTemplate(Template(Part("X-Property-ID: 4294967296\r\n", "x")), definitions),
                 NumeralTooLarge);
    EXPECT_THROW(ReadAnalysisTemplate(
                     Template(Part("X-Property-ID: 1\r\nX-Relevance-Evaluation-Period: soon\r\n", "x")), definitions),
                 InvalidTimeInterval);
}
