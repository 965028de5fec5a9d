/*
 * Pins how numbers are rounded, grouped and signed, first with formats built by hand, then through
 * the process-wide format, and last through locale names and environment variables. Tests that
 * call FormatLocaleNumber share that process-wide record, so those that change it put English
 * (United States) back at their end. The user-locale test relies on this, since its first
 * expectation reads the format before setting one.
 */
#include "Sharewell/Format/LocaleNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "Sharewell/Format/FormatErrors.h"
#include "Sharewell/Format/LocaleNumbersInternal.h"

namespace {

// Swaps only the two separators; the other members keep their defaults, so 1234.5 gives "1.234,50"
// with two fraction digits and groups of three.
LocaleNumberFormat GermanNumberFormat() {
    LocaleNumberFormat format;
    format.decimalSeparator = ",";
    format.thousandsSeparator = ".";
    return format;
}

TEST(LocaleNumbers, RoundedToTheStepAndWrittenInTheFormat) {
    LocaleNumberFormat indian;
    // The last size repeats: 123456789 is cut from the right into 789, then 56, 34 and 12.
    indian.groupSizes = {3, 2};
    LocaleNumberFormat oneGroup;
    // The single default size 3 is used once: 789 is split off and 123456 stays in one piece.
    oneGroup.repeatLastGroup = false;
    LocaleNumberFormat ungrouped;
    ungrouped.groupSizes = {0};
    LocaleNumberFormat bare;
    bare.leadingZero = false;
    // Rounding to the step 0.01 leaves 0.4 and 0.6 as they are; it is the missing fraction digits
    // that then turn them into "0" and "1". The "0" stays although leadingZero is off.
    bare.fractionDigits = 0;
    LocaleNumberFormat three;
    three.fractionDigits = 3;
    LocaleNumberFormat many;
    many.fractionDigits = 12;  // at most nine are written
    const LocaleNumberFormat german = GermanNumberFormat();
    const LocaleNumberFormat& english = EnglishUnitedStatesNumberFormat();
    // The rows refer to the formats above instead of copying them, so those must outlive the
    // table.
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
    // Two rows sit on edges: 0.125 is half of the step 0.25 and goes away from zero to 0.25, and
    // 999.999 carries into a fourth whole digit, which brings in a group separator.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatNumberWithFormat(c.format, c.value, c.step), c.text) << c.value << " step " << c.step;
    }
}

TEST(LocaleNumbers, TheNegativeOrderPlacesTheSign) {
    LocaleNumberFormat format;
    // The index is the negative order; the last entry, for 5, lies outside the known orders and so
    // equals the text for 1.
    const char* const texts[] = {"(1.10)", "-1.10", "- 1.10", "1.10-", "1.10 -", "-1.10"};
    for (int order = 0; order < 6; ++order) {
        format.negativeOrder = order;
        EXPECT_EQ(FormatNumberWithFormat(format, -1.1, 0.01), texts[order]) << order;
        // A positive number takes no mark, whichever order is set.
        EXPECT_EQ(FormatNumberWithFormat(format, 1.1, 0.01), "1.10") << order;
    }
    LocaleNumberFormat bare;
    bare.leadingZero = false;
    // Without the leading zero the sign stands directly before the decimal separator.
    EXPECT_EQ(FormatNumberWithFormat(bare, -0.5, 0.01), "-.50");
}

TEST(LocaleNumbers, TheUserLocaleFormatsAndNumbersThatAreNoNumbersFail) {
    EXPECT_EQ(FormatLocaleNumber(25, 0.01), "25.00");
    // FormatLocaleNumber takes no format, so a change of the process record shows in its next
    // result.
    SetUserDefaultNumberFormat(GermanNumberFormat());
    EXPECT_EQ(FormatLocaleNumber(1234.5, 0.01), "1.234,50");
    // Also leaves the record as the later tests expect to find it.
    SetUserDefaultNumberFormat(EnglishUnitedStatesNumberFormat());
    EXPECT_EQ(FormatLocaleNumber(1234.5, 0.01), "1,234.50");
    EXPECT_THROW(FormatLocaleNumber(std::nan(""), 0.01), NumberNotFinite);
    EXPECT_THROW(FormatLocaleNumber(std::numeric_limits<double>::infinity(), 0.01), NumberNotFinite);
}

TEST(LocaleNumbers, ALocaleNameGivesTheSeparatorsOfItsLanguageAndTerritory) {
    const struct {
        const char* locale;
        const char* text;  // 1234567.891 in the locale's format
    } cases[] = {
        {"en_US.UTF-8", "1,234,567.89"},
        {"en_GB", "1,234,567.89"},
        {"de_DE.UTF-8", "1.234.567,89"},
        {"de_DE@euro", "1.234.567,89"},
        {"de_AT.ISO-8859-1", "1.234.567,89"},  // the language's entry
        {"de", "1.234.567,89"},
        {"de_CH.UTF-8", "1'234'567.89"},  // the territory's own
        {"fr_FR.UTF-8",
         "1\xC2\xA0"
         "234\xC2\xA0"
         "567,89"},
        {"es_MX", "1,234,567.89"},
        {"es_ES", "1.234.567,89"},
        {"C", "1,234,567.89"},
        {"C.UTF-8", "1,234,567.89"},
        {"POSIX", "1,234,567.89"},
        {"", "1,234,567.89"},
        {"xx_YY.UTF-8", "1,234,567.89"},  // a language the table lacks
        {"_DE", "1,234,567.89"},
    };
    for (const auto& c : cases) {
        const LocaleNumberFormat format = NumberFormatOfLocale(c.locale);
        // The value is long enough for two group separators and has a fraction, so one text shows
        // both separators of the locale.
        EXPECT_EQ(FormatNumberWithFormat(format, 1234567.891, 0.01), c.text) << c.locale;
        // Only the separators differ from English (United States).
        EXPECT_EQ(FormatNumberWithFormat(format, -0.5, 0.01).substr(0, 2), "-0") << c.locale;
    }
}

// Sets an environment variable (or removes it) for a test's while.
class EnvironmentVariable {
public:
    // The old value is copied into a string before Set runs, because the pointer from getenv may
    // no longer hold it after the variable changes.
    EnvironmentVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~EnvironmentVariable() { Set(old_); }

private:
    // No value and an empty value differ here: the first removes the variable, the second leaves
    // it set to "".
    void Set(const std::optional<std::string>& value) {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    // Not copied, so the name must outlive the object; the callers pass literals.
    const char* name_;
    // Stays without a value when the variable was not set, which makes the destructor remove it
    // again.
    std::optional<std::string> old_;
};

TEST(LocaleNumbers, TheProcessNumericLocaleIsTheFirstOfLcAllLcNumericAndLang) {
    const struct {
        std::optional<std::string> all, numeric, lang;
        const char* taken;
        const char* text;  // 25 and 1234.5 in the format taken
    } cases[] = {
        {std::nullopt, std::nullopt, "de_DE.UTF-8", "de_DE.UTF-8", "25,00 1.234,50"},
        {std::nullopt, std::nullopt, "en_US.UTF-8", "en_US.UTF-8", "25.00 1,234.50"},
        {std::nullopt, "de_CH.UTF-8", "en_US.UTF-8", "de_CH.UTF-8", "25.00 1'234.50"},
        {"en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "25.00 1,234.50"},
        {"", "", "de_DE.UTF-8", "de_DE.UTF-8", "25,00 1.234,50"},  // empty ones do not count
        {"C", std::nullopt, "de_DE.UTF-8", "C", "25.00 1,234.50"},
        {std::nullopt, std::nullopt, std::nullopt, "", "25.00 1,234.50"},
    };
    for (const auto& c : cases) {
        // The guards end with the loop body, so a row starts from the environment the test process
        // had, not from the row before.
        const EnvironmentVariable all("LC_ALL", c.all), numeric("LC_NUMERIC", c.numeric), lang("LANG", c.lang);
        // With German in place, a row that expects English passes only if the call really replaced
        // the format.
        SetUserDefaultNumberFormat(GermanNumberFormat());  // what a previous start left
        EXPECT_EQ(UseNumberFormatOfProcessLocale(), c.taken);
        EXPECT_EQ(FormatLocaleNumber(25, 0.01) + " " + FormatLocaleNumber(1234.5, 0.01), c.text) << c.taken;
    }
    SetUserDefaultNumberFormat(EnglishUnitedStatesNumberFormat());
}

}  // namespace
