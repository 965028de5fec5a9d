/*
 * Checks the small helpers behind a pass: the stored text of property values, the relay-service
 * test, the performance line and the action site's epoch. Literal input is compared with the exact
 * outcome, without running a pass.
 */
#include <gtest/gtest.h>

#include "ReportIngest/Batches/FillPass.h"
#include "ReportIngest/Batches/PerformanceCount.h"
#include "ReportIngest/Batches/ResultTexts.h"
#include "Sharewell/Time/ZonedTime.h"

namespace {

TEST(BatchTexts, ResultsTextEscapesOnlyControlBytesAndPercent) {
    struct Case {
        std::vector<std::string> values;
        std::string text;
    };
    const Case cases[] = {
        {{"a%41b"}, "aAb\n"},
        {{"a%0Db"}, "a%0db\n"},
        {{"a%25b"}, "a%25b\n"},
        {{"first%20value", "second"}, "first value\nsecond\n"},
        {{""}, "\n"},
        {{"tab%09and%7F"}, "tab%09and%7f\n"},
        {{"caf\xc3\xa9"}, "caf\xc3\xa9\n"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildResultsText(c.values), c.text) << c.text;
}

TEST(BatchTexts, RelayServiceValues) {
    EXPECT_TRUE(IsRelayServiceValue({"Yes"}));
    EXPECT_TRUE(IsRelayServiceValue({"VNT Root Server"}));
    EXPECT_TRUE(IsRelayServiceValue({"Main relay"}));
    // One value too many refuses the list, though "Yes" alone would pass.
    EXPECT_FALSE(IsRelayServiceValue({"Yes", "No"}));
    EXPECT_FALSE(IsRelayServiceValue({"yes"}));
    EXPECT_FALSE(IsRelayServiceValue({}));
}

TEST(BatchTexts, PerformanceLines) {
    EXPECT_EQ((PerformanceCount{"----------- Batch Complete", 10, TimeInterval::Milliseconds(2), "messages"}.Text()),
              "----------- Batch Complete: 10 messages in 2 ms: 5000 messages/sec");
    EXPECT_EQ((PerformanceCount{"Patchel results", 7, TimeInterval::Microseconds(999), "rows"}.Text()),
              "Patchel results: 7 rows in 0 ms");
}

TEST(BatchTexts, ActionSiteEpochIsTheCreationTimeAtUTC) {
    ZonedTime created;
    created.year = 2026;
    created.month = 3;
    created.day = 4;
    created.hour = 1;
    created.minute = 6;
    created.second = 7;
    // Two hours ahead of UTC, so 01:06:07 on 4 March is 23:06:07 on 3 March.
    created.offset = 2 * 3600;
    EXPECT_EQ(FormatActionSiteEpoch(created), "03 Mar 2026 23:06:07");
}

}  // namespace
