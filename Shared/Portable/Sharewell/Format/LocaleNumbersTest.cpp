#include "Sharewell/Format/LocaleNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Sharewell/Format/FormatErrors.h"
#include "Sharewell/Format/LocaleNumbersInternal.h"

namespace {

LocaleNumberFormat GermanNumberFormat() {
    LocaleNumberFormat format;
    format.decimalSeparator = ",";
    format.thousandsSeparator = ".";
    return format;
}

TEST(LocaleNumbers, RoundedToTheStepAndWrittenInTheFormat) {
    LocaleNumberFormat indian;
    indian.groupSizes = {3, 2};
    LocaleNumberFormat oneGroup;
    oneGroup.repeatLastGroup = false;
    LocaleNumberFormat ungrouped;
    ungrouped.groupSizes = {0};
    LocaleNumberFormat bare;
    bare.leadingZero = false;
    bare.fractionDigits = 0;
    LocaleNumberFormat three;
    three.fractionDigits = 3;
    LocaleNumberFormat many;
    many.fractionDigits = 12;  // at most nine are written
    const LocaleNumberFormat german = GermanNumberFormat();
    const LocaleNumberFormat& english = EnglishUnitedStatesNumberFormat();
    const struct {
        const LocaleNumberFormat& format;
        double value;
        double step;
        const char* text;
    } cases[] = {
        {english, 25.0, 0.01, "25.00"},
        {english, 100.0, 0.01, "100.00"},
        {english, 0.0, 0.01, "0.00"},
        {english, 33.333333, 0.01, "33.33"},
        {english, 66.666666, 0.01, "66.67"},
        {english, 0.125, 0.25, "0.25"},
        {english, 1234.5, 0.01, "1,234.50"},
        {english, 1234567.891, 0.01, "1,234,567.89"},
        {english, 999.999, 0.01, "1,000.00"},
        {english, 1e20, 0.01, "100,000,000,000,000,000,000.00"},
        {many, 1.5, 0, "1.500000000"},
        {english, -1234.5, 0.01, "-1,234.50"},
        {english, -0.004, 0.01, "0.00"},    // rounds to zero: no sign
        {english, 12.5, 0, "12.50"},        // no step: the fraction digits only
        {three, 2.0 / 3.0, 0.01, "0.670"},  // the step rounds, the format writes three digits
        {german, 1234567.891, 0.01, "1.234.567,89"},
        {indian, 123456789.0, 1, "12,34,56,789.00"},
        {oneGroup, 123456789.0, 1, "123456,789.00"},
        {ungrouped, 123456789.0, 1, "123456789.00"},
        {bare, 0.4, 0.01, "0"},
        {bare, 0.6, 0.01, "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatNumberWithFormat(c.format, c.value, c.step), c.text) << c.value << " step " << c.step;
    }
}

TEST(LocaleNumbers, TheNegativeOrderPlacesTheSign) {
    LocaleNumberFormat format;
    const char* const texts[] = {"(1.10)", "-1.10", "- 1.10", "1.10-", "1.10 -", "-1.10"};
    for (int order = 0; order < 6; ++order) {
        format.negativeOrder = order;
        EXPECT_EQ(FormatNumberWithFormat(format, -1.1, 0.01), texts[order]) << order;
        EXPECT_EQ(FormatNumberWithFormat(format, 1.1, 0.01), "1.10") << order;
    }
    LocaleNumberFormat bare;
    bare.leadingZero = false;
    EXPECT_EQ(FormatNumberWithFormat(bare, -0.5, 0.01), "-.50");
}

TEST(LocaleNumbers, TheUserLocaleFormatsAndNumbersThatAreNoNumbersFail) {
    EXPECT_EQ(FormatLocaleNumber(25, 0.01), "25.00");
    SetUserDefaultNumberFormat(GermanNumberFormat());
    EXPECT_EQ(FormatLocaleNumber(1234.5, 0.01), "1.234,50");
    SetUserDefaultNumberFormat(EnglishUnitedStatesNumberFormat());
    EXPECT_EQ(FormatLocaleNumber(1234.5, 0.01), "1,234.50");
    EXPECT_THROW(FormatLocaleNumber(std::nan(""), 0.01), NumberNotFinite);
    EXPECT_THROW(FormatLocaleNumber(std::numeric_limits<double>::infinity(), 0.01), NumberNotFinite);
}

}  // namespace
