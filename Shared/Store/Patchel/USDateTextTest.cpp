/*
 * Runs ParseUSDateText over a table of texts, one test for each entry, and compares the whole date
 * or expects none.
 */
#include "Store/Patchel/USDateText.h"

#include <gtest/gtest.h>

#include "Sharewell/TestSupport/CaseName.h"

namespace {

struct DateCase {
    const char* text;
    int year, month, day;  // year 0: no date
};

class USDateText : public ::testing::TestWithParam<DateCase> {};

}  // namespace

TEST_P(USDateText, Reads) {
    const DateCase& c = GetParam();
    const std::optional<Date> date = ParseUSDateText(c.text);
    // Year 0 is free to mean "no date", as the parser refuses years below 100.
    if (c.year == 0) {
        EXPECT_FALSE(date.has_value());
    } else {
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(*date, (Date{static_cast<std::uint8_t>(c.day), c.month, c.year}));
    }
}

// "06-10-08" and "12/31/99" lie on either side of the century split at 30. The refused texts fail
// for different reasons: no tokens, an unknown word, a day February lacks, month 13, and two
// numbers where three are needed.
INSTANTIATE_TEST_SUITE_P(Forms, USDateText,
                         ::testing::Values(DateCase{"6/10/2008", 2008, 6, 10}, DateCase{"06-10-08", 2008, 6, 10},
                                           DateCase{"12/31/99", 1999, 12, 31}, DateCase{"2008-06-10", 2008, 6, 10},
                                           DateCase{"June 10, 2008", 2008, 6, 10}, DateCase{"10 Jun 2008", 2008, 6, 10},
                                           DateCase{"Tuesday, June 10, 2008", 2008, 6, 10},
                                           DateCase{"6/10/2008 12:00:00 AM", 2008, 6, 10}, DateCase{"", 0, 0, 0},
                                           DateCase{"not a date", 0, 0, 0}, DateCase{"2/30/2008", 0, 0, 0},
                                           DateCase{"13/1/2008", 0, 0, 0}, DateCase{"6/10", 0, 0, 0}),
                         [](const auto& testCase) { return CaseName(testCase.param.text); });
