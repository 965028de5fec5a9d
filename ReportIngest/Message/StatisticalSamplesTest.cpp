// Statistic value conversion, timed values and the sums.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "ReportIngest/Message/StatisticalSamples.h"
#include "ReportIngest/Message/StatisticalSamplesInternal.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TypeTexts.h"
#include "Sharewell/Time/TimeErrors.h"

namespace {

// Gives back the message of a raised ExceptionPL, so a test can compare the whole condition text.
// The fallback text equals none of the expected messages, so a call that raises nothing fails the
// comparison.
std::string ValidationText(const std::function<void()>& call) {
    try {
        call();
    } catch (const ExceptionPL& e) {
        return e.what();
    }
    return "(nothing raised)";
}

TEST(StatisticalValues, Booleans) {
    EXPECT_EQ(ConvertStatisticalValue("TRUE", "boolean"), 1.0);
    EXPECT_EQ(ConvertStatisticalValue("True", "boolean"), 1.0);
    // A boolean text is compared with "true" in any case, and everything else becomes 0.0. Neither
    // "1" nor the empty text raises an error.
    EXPECT_EQ(ConvertStatisticalValue("1", "boolean"), 0.0);
    EXPECT_EQ(ConvertStatisticalValue("", "boolean"), 0.0);
}

TEST(StatisticalValues, Integers) {
    EXPECT_EQ(ConvertStatisticalValue("42", "integer"), 42.0);
    // 2^64 - 1 has no exact double; the nearest one is 2^64. One more in the text no longer fits
    // in 64 bits and raises instead of wrapping to 0.
    EXPECT_DOUBLE_EQ(ConvertStatisticalValue("18446744073709551615", "integer"), 1.8446744073709552e19);
    // Integers are read as unsigned numerals, so a minus sign is refused as no numeral.
    EXPECT_THROW(ConvertStatisticalValue("-3", "integer"), NotANumeral);
    EXPECT_THROW(ConvertStatisticalValue("18446744073709551616", "integer"), NumeralTooLarge);
}

TEST(StatisticalValues, UnknownTypeIsRefused) {
    EXPECT_EQ(ValidationText([] { ConvertStatisticalValue("1", "string"); }),
              "validation ConvertableToStatisticalSample( typeName ) failed");
    // Type names are compared byte for byte, unlike the boolean values, whose case is ignored.
    EXPECT_FALSE(IsStatisticalSampleType("Integer"));
}

struct FloatCase {
    std::string text;
    double value;
};

// The head of the text in a failure's name.
void PrintTo(const FloatCase& c, std::ostream* out) { *out << c.text.substr(0, 24) << " (" << c.text.size() << ")"; }

class DecimalFloatTest : public testing::TestWithParam<FloatCase> {};

TEST_P(DecimalFloatTest, Reads) {
    const double read = ParseDecimalFloat(GetParam().text);
    EXPECT_DOUBLE_EQ(read, GetParam().value) << GetParam().text.substr(0, 40);
    // EXPECT_DOUBLE_EQ takes 0.0 and -0.0 as equal, so the sign is compared separately. Without
    // this, "-1e-400" would pass with its sign lost.
    EXPECT_EQ(std::signbit(read), std::signbit(GetParam().value)) << GetParam().text.substr(0, 40);
}

// Expected where the first digit that is not 0 stands at a power of ten of at least 0: 400 nines
// with e-10 lead at 399 - 10 = 389. A 1 after "0." and 330 zeros stands at -331 and gives 0.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Values outside the range of a double, whatever form they are written in:
// too large is infinite (the statistics clamp it to the largest double),
// too small is 0, each with its sign.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, DecimalFloatTest,
    testing::Values(FloatCase{"1" + std::string(309, '0'), kInfinity},
                    FloatCase{"-1" + std::string(309, '0'), -kInfinity}, FloatCase{"1e309", kInfinity},
                    FloatCase{std::string(400, '9') + "e-10", kInfinity},
                    FloatCase{"0." + std::string(400, '0') + "1e400", 0.1},
                    FloatCase{"0." + std::string(330, '0') + "1", 0.0},
                    FloatCase{"-0." + std::string(330, '0') + "1", -0.0}, FloatCase{"1" + std::string(308, '0'), 1e308},
                    FloatCase{"17976931348623159e292", kInfinity}, FloatCase{"-1e-400", -0.0},
                    FloatCase{"1e99999999999999999999", kInfinity}, FloatCase{"0.00001e1000000000000000", kInfinity},
                    FloatCase{"0e99999999999", 0.0}, FloatCase{"2.4703282292062328e-324", 4.9406564584124654e-324}));

// Blanks are dropped wherever they stand: "2e + 1 0" has the exponent digits "10" and gives 2e10.
// Either side of the point may be empty, but not both; ".5" is converted as "0.5e0".
INSTANTIATE_TEST_SUITE_P(Numbers, DecimalFloatTest,
                         testing::Values(FloatCase{"1.5e3", 1500}, FloatCase{".5", 0.5}, FloatCase{"-.5", -0.5},
                                         FloatCase{"5.", 5}, FloatCase{"1 000", 1000}, FloatCase{"+7", 7},
                                         FloatCase{" - 2.25", -2.25}, FloatCase{"1E-2", 0.01},
                                         FloatCase{"2e + 1 0", 2e10}, FloatCase{"0.1", 0.1},
                                         FloatCase{"123456789.125", 123456789.125}, FloatCase{"1e-400", 0.0}));

class NotAFloatTest : public testing::TestWithParam<const char*> {};

TEST_P(NotAFloatTest, Raises) { EXPECT_THROW(ParseDecimalFloat(GetParam()), NotAFloatingPoint); }

// "e5" and "." have no digit in the mantissa, and "1e" has none in the exponent. After one sign,
// digits and blanks alone may follow, which refuses "+-1". The text is split at its first point
// and first e, so a second one lands among the digits and is refused.
INSTANTIATE_TEST_SUITE_P(Texts, NotAFloatTest,
                         testing::Values("e5", ".", "", "inf", "nan", "1e", "+-1", "1.2.3", "1x", "0x10", "1.-2",
                                         "1e5e"));

TEST(TimedDescriptors, SampleType) {
    EXPECT_TRUE(IsTimedDescriptor("timed( time range, integer )"));
    // Without a closing parenthesis the answer is false before the text is split into name and
    // members.
    EXPECT_FALSE(IsTimedDescriptor("integer"));
    EXPECT_FALSE(IsTimedDescriptor(""));
    EXPECT_FALSE(IsTimedDescriptor("other( a, b )"));
    // This text does end with a parenthesis, so it is split, and its form without blanks inside
    // the parentheses raises instead of giving false.
    EXPECT_THROW(IsTimedDescriptor("timed(time range)"), BadStructuredTypeName);
    EXPECT_EQ(GetTimedSampleType("timed( time range, integer )"), "integer");
    EXPECT_EQ(GetTimedSampleType("timed( time range, floating point, extra )"), "floating point");
    // The first member is compared before the members are counted, so a wrong first member is what
    // gets reported.
    EXPECT_EQ(ValidationText([] { GetTimedSampleType("timed( integer, time range )"); }),
              "validation *memberTypeIt == ConstData( \"time range\", 10 ) failed");
    EXPECT_EQ(ValidationText([] { GetTimedSampleType("timed( time range )"); }),
              "validation ++memberTypeIt != typeInfo.MembersEnd() failed");
    EXPECT_EQ(ValidationText([] { GetTimedSampleType("timed( time range, string )"); }),
              "validation ConvertableToStatisticalSample( *memberTypeIt ) failed");
    // The separator is a comma and a blank. The "x,y" of the next case passes because it comes
    // after the two members that are read.
    EXPECT_THROW(GetTimedSampleType("timed( time range,integer )"), BadTypeList);
    EXPECT_EQ(GetTimedSampleType("timed( time range, boolean, x,y )"), "boolean");
}

TEST(TimedSamples, ParsesRangeAndValue) {
    const TimedSample s =
        ParseTimedSample("( Sun, 13 Dec 2026 09:00:00 +0000 to Sun, 13 Dec 2026 10:00:00 +0100 ), 17", "integer");
    // 10:00 at +0100 is 09:00 UTC, so both ends are the same instant: the zone offset is applied,
    // and a range of no length is accepted.
    EXPECT_EQ(s.Start, 1797152400.0);
    EXPECT_EQ(s.End, 1797152400.0);
    EXPECT_EQ(s.Value, 17.0);
    // Elements after the value are not looked at.
    EXPECT_EQ(
        ParseTimedSample("( Sun, 13 Dec 2026 09:00:00 +0000 to Sun, 13 Dec 2026 10:00:00 +0000 ), 2, (x", "integer")
            .Value,
        2.0);
}

TEST(TimedSamples, Failures) {
    EXPECT_EQ(ValidationText([] { ParseTimedSample("( no range here ), 1", "integer"); }),
              "validation boost::regex_match( timeRange.c_str(), match, timeRangeText ) failed");
    EXPECT_EQ(ValidationText([] { ParseTimedSample("", "integer"); }), "validation it != end failed");
    // The missing value is noticed after both times are parsed, so the range here has to be a
    // valid one for this message to appear.
    EXPECT_EQ(ValidationText([] {
                  ParseTimedSample("( Sun, 13 Dec 2026 09:00:00 +0000 to Sun, 13 Dec 2026 10:00:00 +0000 )", "integer");
              }),
              "validation ++it != end failed");
    // Split at the last " to ": the start then holds the first " to ".
    EXPECT_THROW(
        ParseTimedSample("( a to Sun, 13 Dec 2026 09:00:00 +0000 to Sun, 13 Dec 2026 10:00:00 +0000 ), 1", "integer"),
        InvalidTime);
    EXPECT_THROW(ParseTimedSample("( Sun, 13 Dec 2026 09:00:00 to Sun, 13 Dec 2026 10:00:00 ), 1", "integer"),
                 NoTimeZone);
    // Tuples are as strict about blanks as type lists: one is needed inside the parentheses and
    // one after the comma.
    EXPECT_THROW(ParseTimedSample("(x), 1", "integer"), BadTupleString);
    EXPECT_THROW(ParseTimedSample("( a to b ),1", "integer"), BadTupleString);
    EXPECT_THROW(ParseTimedSample("( a to b, 1", "integer"), MismatchedParentheses);
}

TEST(TupleTexts, SplitAndUnwrap) {
    const auto elements = SplitTuple("a, ((( b, c ))), ( d )");
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0], "a");
    // All three pairs of parentheses are removed, and the comma inside them does not split the
    // element.
    EXPECT_EQ(elements[1], "b, c");
    EXPECT_EQ(elements[2], "d");
    EXPECT_THROW(FindAtDepthZero("a)", ','), MismatchedParentheses);
    // The comma at offset 2 is inside the parentheses and is passed over; the one at offset 6 is
    // the first at depth zero.
    EXPECT_EQ(FindAtDepthZero("(a, b), c", ','), 6u);
}

}  // namespace
