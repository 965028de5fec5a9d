#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/NumeralsInternal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

namespace {

// The outcome of a parse as one comparable text: the value in decimal, or the
// name of the exception raised.
template <typename Parse>
std::string Outcome(Parse parse, const std::string& text) {
    try {
        return std::to_string(parse(ConstData(text)));
    } catch (const NotANumeral&) {
        return "NotANumeral";
    } catch (const NumeralTooLarge&) {
        return "NumeralTooLarge";
    }
}

enum class Parser { UInt32, UInt64, Int64 };

std::string Parse(Parser parser, const std::string& text) {
    switch (parser) {
        case Parser::UInt32: return Outcome(ParseUInt32Numeral, text);
        case Parser::UInt64: return Outcome(ParseUInt64Numeral, text);
        case Parser::Int64: return Outcome(ParseInt64Numeral, text);
    }
    return "unreachable";
}

const char* Name(Parser parser) {
    switch (parser) {
        case Parser::UInt32: return "ParseUInt32Numeral";
        case Parser::UInt64: return "ParseUInt64Numeral";
        case Parser::Int64: return "ParseInt64Numeral";
    }
    return "?";
}

}  // namespace

TEST(BaseNumerals, StrictParsersAtTheirBounds) {
    struct Case {
        Parser parser;
        const char* text;
        const char* outcome;
    };
    const Case cases[] = {
        // 32 bits
        {Parser::UInt32, "", "NotANumeral"},
        {Parser::UInt32, "0", "0"},
        {Parser::UInt32, "+1", "NotANumeral"},
        {Parser::UInt32, "-1", "NotANumeral"},
        {Parser::UInt32, " 1", "NotANumeral"},
        {Parser::UInt32, "1 ", "NotANumeral"},
        {Parser::UInt32, "12a", "NotANumeral"},
        {Parser::UInt32, "4294967295", "4294967295"},
        {Parser::UInt32, "00000000004294967295", "4294967295"},
        {Parser::UInt32, "4294967296", "NumeralTooLarge"},
        {Parser::UInt32, "18446744073709551616", "NumeralTooLarge"},
        // A stray byte makes a long run no numeral rather than too large.
        {Parser::UInt32, "99999999999999999999999x", "NotANumeral"},
        // 64 bits
        {Parser::UInt64, "", "NotANumeral"},
        {Parser::UInt64, "-0", "NotANumeral"},
        {Parser::UInt64, "4294967296", "4294967296"},
        {Parser::UInt64, "18446744073709551615", "18446744073709551615"},
        {Parser::UInt64, "18446744073709551616", "NumeralTooLarge"},
        {Parser::UInt64, "99999999999999999999", "NumeralTooLarge"},
        // signed 64 bits
        {Parser::Int64, "", "NotANumeral"},
        {Parser::Int64, "-", "NotANumeral"},
        {Parser::Int64, "+", "NotANumeral"},
        {Parser::Int64, "--1", "NotANumeral"},
        {Parser::Int64, "+-1", "NotANumeral"},
        {Parser::Int64, " 1", "NotANumeral"},
        {Parser::Int64, "+42", "42"},
        {Parser::Int64, "-0", "0"},
        {Parser::Int64, "9223372036854775807", "9223372036854775807"},
        {Parser::Int64, "9223372036854775808", "NumeralTooLarge"},
        {Parser::Int64, "-9223372036854775808", "-9223372036854775808"},
        {Parser::Int64, "-9223372036854775809", "NumeralTooLarge"},
        {Parser::Int64, "-18446744073709551616", "NumeralTooLarge"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.parser, c.text), c.outcome) << Name(c.parser) << "(\"" << c.text << "\")";
}

TEST(BaseNumerals, WithDefaultFormsGiveTheDefaultOnEveryFailure) {
    EXPECT_EQ(ParseUInt32NumeralWithDefault("17", 5), 17u);
    EXPECT_EQ(ParseUInt32NumeralWithDefault("", 5), 5u);
    EXPECT_EQ(ParseUInt32NumeralWithDefault("4294967296", 5), 5u);
    EXPECT_EQ(ParseUInt64NumeralWithDefault("18446744073709551615", 5), UINT64_MAX);
    EXPECT_EQ(ParseUInt64NumeralWithDefault("x", 5), 5u);
    EXPECT_EQ(ParseUInt64NumeralWithDefault("18446744073709551616", 5), 5u);
    EXPECT_EQ(ParseInt64NumeralWithDefault("-12", 5), -12);
    EXPECT_EQ(ParseInt64NumeralWithDefault("-", 5), 5);
    EXPECT_EQ(ParseInt64NumeralWithDefault("9223372036854775808", 5), 5);
}

TEST(BaseNumerals, FieldParserNamesTheFieldAndTheTextThatIsNoNumber) {
    EXPECT_EQ(ParseUInt32Field(ConstData("42"), "the field \"N\""), 42u);
    const std::string long_text(100, 'x');
    const struct {
        std::string text;
        std::string what;
    } cases[] = {
        {"zz", "the field \"N\" is \"zz\", not a number"},
        {"", "the field \"N\" is \"\", not a number"},
        {"-1", "the field \"N\" is \"-1\", not a number"},
        {long_text, "the field \"N\" is \"" + std::string(64, 'x') + "...\", not a number"},
    };
    for (const auto& c : cases) {
        try {
            ParseUInt32Field(ConstData(c.text), "the field \"N\"");
            ADD_FAILURE() << c.text;
        } catch (const NotANumeral& error) {
            EXPECT_EQ(std::string(error.what()), c.what);
        }
    }
    // A number too large stays NumeralTooLarge.
    EXPECT_THROW(ParseUInt32Field(ConstData("4294967296"), "the field \"N\""), NumeralTooLarge);
}

TEST(BaseNumerals, LeadingNumeralTakesTheFirstRunOfDigits) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"", 0},
        {"none", 0},
        {"abc123def456", 123},
        {"007", 7},
        {"x4294967295", 4294967295u},
        {"4294967296x", 0},
        {"id-12-3", 12},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseLeadingNumeral(text), value) << text;
        EXPECT_EQ(ParseActionIDText(text), value) << text;
    }
    EXPECT_EQ(ParseLeadingNumeral(static_cast<const char*>(nullptr)), 0u);
}

TEST(BaseNumerals, LeadingIntegerReadsAsAtoiDoes) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {" \t\n-7", -7},
        {"+15.1", 15},
        {"- 3", 0},
        {"015", 15},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseLeadingInteger(text), value) << text;
}

TEST(BaseNumerals, UnsignedDecimalIgnoresBlanksAndGivesZeroOtherwise) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"", 0},
        {"12 34", 1234},
        {" 7 ", 7},
        {"12a", 0},
        {"-1", 0},
        {"\t1", 0},
        {"4294967295", 4294967295u},
        {"4294967296", 0},
        {"4 294 967 295", 4294967295u},
        {"99999999999999999999", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseUnsignedDecimal(text), value) << text;
}

TEST(BaseNumerals, ByteSizeTexts) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const std::pair<const char*, std::int64_t> cases[] = {
        {"", 0},
        {"abc", 0},
        {"100", 100},
        {"2.9", 2},
        {"-0.5", 0},
        {"1e3", 1000},
        {"5KB", 5120},
        {"1 KB", 1024},
        {"0.5KB", 512},
        {"1.9999999KB", 2047},
        {"-1.5KB", -1536},
        {"1.5MB", 1572864},
        {"2GB", 2147483648},
        {"1TB", 1099511627776},
        {"1e3KB", 1024000},
        {"KB", 0},
        {"1kb", 1},   // units are case-sensitive
        {"1KBs", 1},  // the unit must end the text
        {"8EB", 8},
        {"1e30TB", kMax},  // clamped instead of an undefined conversion
        {"-1e30", kMin},
        {"nan", 0},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(ParseByteSizeText(text), bytes) << text;
}

TEST(BaseNumerals, HexDigits) {
    const std::pair<char, int> values[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'A', 10}, {'f', 15}, {'F', 15}};
    for (const auto& [digit, value] : values) EXPECT_EQ(HexDigitValue(digit), value) << digit;
    EXPECT_EQ(HexDigitCharacter(0), '0');
    EXPECT_EQ(HexDigitCharacter(10), 'a');
    EXPECT_EQ(HexDigitCharacter(15), 'f');
}

TEST(BaseNumerals, UnsignedDecimalWithMinimumDigits) {
    EXPECT_EQ(FormatUnsignedDecimal(0), "0");
    EXPECT_EQ(FormatUnsignedDecimal(0, 0), "0");
    EXPECT_EQ(FormatUnsignedDecimal(0, 3), "000");
    EXPECT_EQ(FormatUnsignedDecimal(42, 5), "00042");
    EXPECT_EQ(FormatUnsignedDecimal(12345, 2), "12345");
    EXPECT_EQ(FormatUnsignedDecimal(4294967295u), "4294967295");
    EXPECT_EQ(FormatUnsigned64Decimal(UINT64_MAX, 1), "18446744073709551615");
    std::string text = "n=";
    AppendUnsignedDecimal(text, 7, 2);
    EXPECT_EQ(text, "n=07");
}

TEST(BaseNumerals, NumeralFormatterSignsOnlyNegatives) {
    EXPECT_STREQ(NumeralFormatter(0).GetText(), "0");
    EXPECT_STREQ(NumeralFormatter(UINT64_MAX).GetText(), "18446744073709551615");
    EXPECT_STREQ(NumeralFormatter::NumeralFormatterInt64(0).GetText(), "0");
    EXPECT_STREQ(NumeralFormatter::NumeralFormatterInt64(-1).GetText(), "-1");
    EXPECT_STREQ(NumeralFormatter::NumeralFormatterInt64(INT64_MAX).GetText(), "9223372036854775807");
    EXPECT_STREQ(NumeralFormatter::NumeralFormatterInt64(INT64_MIN).GetText(), "-9223372036854775808");
    EXPECT_EQ(NumeralFormatter::NumeralFormatterInt64(-305).Length(), 4u);
}

TEST(BaseNumerals, CountWithCommas) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {UINT64_MAX, "18,446,744,073,709,551,615"},
    };
    for (const auto& [count, text] : cases) EXPECT_EQ(FormatCountWithCommas(count), text) << count;
}

TEST(BaseNumerals, ByteCountTexts) {
    constexpr std::uint64_t KB = 1024, MB = KB * KB, GB = MB * KB, TB = GB * KB;
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {1023, "1023 bytes"},
        {KB, "1 KB"},
        {KB + 1023, "1 KB"},
        {1000 * KB - 1, "999 KB"},
        {1000 * KB, "0.97 MB"},  // 1000 KB is still below one MB
        {MB, "1.00 MB"},
        {MB + 10 * KB, "1.00 MB"},
        {MB + 11 * KB, "1.01 MB"},  // hundredths are (KB remainder * 25) / 256, zero-padded
        {MB + 512 * KB, "1.50 MB"},
        {100 * MB - 1, "99.99 MB"},
        {100 * MB, "100 MB"},
        {1000 * MB - 1, "999 MB"},
        {1000 * MB, "0.97 GB"},
        {GB, "1.00 GB"},
        {GB * 5 / 2, "2.50 GB"},
        {100 * GB - 1, "99.99 GB"},
        {100 * GB, "100 GB"},
        {1000 * GB - 1, "999 GB"},
        {1000 * GB, "0.97 TB"},
        {TB, "1.00 TB"},
        {TB + 256 * GB, "1.25 TB"},
        {100 * TB - 1, "99.99 TB"},
        {100 * TB, "100 TB"},
        {5000 * TB, "5000 TB"},
        {UINT64_MAX, "16777215 TB"},
    };
    for (const auto& [count, text] : cases) {
        EXPECT_EQ(FormatByteSize(count), text) << count;
        EXPECT_EQ(FormatByteCount(count), text) << count;
    }
}

TEST(BaseNumerals, NonFiniteReals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (const auto& format :
         {std::function<std::string(double)>(FormatNonFiniteReal),
          std::function<std::string(double)>([](double v) { return FormatRealNumeral(v, 1); }),
          std::function<std::string(double)>([](double v) { return FormatRealStandardNotation(v, 1); })}) {
        EXPECT_EQ(format(nan), "NaN");
        EXPECT_EQ(format(infinity), "+infinity");
        EXPECT_EQ(format(-infinity), "-infinity");
    }
}

TEST(BaseNumerals, RealNumeralsStopAtTheDigitTheErrorAllows) {
    // The error bound the engine gives an exact double: |v| * 2^-53.
    auto exact = [](double v) { return std::fabs(v) * std::ldexp(1.0, -53); };
    struct Case {
        double value;
        double error;
        const char* text;
    };
    const Case cases[] = {
        {2.0, exact(2.0), "2"},
        {-2.0, exact(2.0), "-2"},
        {0.1, exact(0.1), "0.1"},
        {-2.5, 0.01, "-2.5"},
        {3.14159, 0.001, "3.142"},
        {1234.5678, 10, "1230"},
        {0.000123456, 1e-6, "0.000123"},
        {9.996, 0.01, "10"},
        {7, 1000, "0"},
        {-0.0, 1, "0"},
        {-0.004, 0.01, "0"},
        {1.0 / 3, 0, "0.3333333333333333"},  // no error bound: the shortest exact text
        {0.1, 0, "0.1"},
        {123456789.0, 0, "123456789"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatRealNumeral(c.value, c.error), c.text) << c.value << " +- " << c.error;
        EXPECT_EQ(FormatRealStandardNotation(c.value, c.error), c.text) << c.value << " +- " << c.error;
    }
}

TEST(BaseNumerals, RealNumeralsReadBackWithinTheirError) {
    const double values[] = {1.0,        -1.0,     0.1,  2.0 / 3, -123.456, 9.999999,  0.000999, 1234567.0,
                             6.02214e23, -1.6e-19, 1e60, 9.5e-50, 1e100,    -7.7e-200, 4.9e-324, 1.797e308};
    for (double value : values) {
        const double errors[] = {
            0, std::fabs(value) * std::ldexp(1.0, -53), std::fabs(value) * 1e-3, std::fabs(value) * 0.4, 1e-3, 0.5};
        for (double error : errors) {
            const std::string text = FormatRealNumeral(value, error);
            // Either the text reads back as the very same double (all that an error
            // below the double's own precision can ask), or it lies within the error;
            // that is checked wider than double, as a correct text may lie just past
            // the double range.
            if (std::strtod(text.c_str(), nullptr) == value) continue;
            const long double back = std::strtold(text.c_str(), nullptr);
            EXPECT_LE(std::fabs(back - static_cast<long double>(value)), static_cast<long double>(error))
                << value << " +- " << error << " gave " << text;
        }
    }
}

TEST(BaseNumerals, RealNumeralsSwitchToScientificNotationAtTheLimits) {
    auto exact = [](double v) { return std::fabs(v) * std::ldexp(1.0, -53); };
    EXPECT_EQ(FormatRealNumeral(1.5e70, exact(1.5e70)), "1.5e+70");
    EXPECT_EQ(FormatRealNumeral(-1.5e70, exact(1.5e70)), "-1.5e+70");
    EXPECT_EQ(FormatRealNumeral(1e-70, exact(1e-70)), "1e-70");
    EXPECT_EQ(FormatRealNumeral(1.0, 1e-62), "1e+00");
    EXPECT_EQ(FormatRealNumeral(1.2346e65, 1e62), "1.235e+65");
    // Just below the limit standard notation still applies.
    EXPECT_EQ(FormatRealNumeral(5e60, 1e59), "5" + std::string(60, '0'));

    EXPECT_THROW(FormatRealStandardNotation(1e61, 1e50), TooLargeForStandardNotation);
    EXPECT_THROW(FormatRealStandardNotation(-1e61, 1e50), TooLargeForStandardNotation);
    EXPECT_THROW(FormatRealStandardNotation(1.0, 1e-62), TooLargeForStandardNotation);
    EXPECT_THROW(FormatRealStandardNotation(1e-70, exact(1e-70)), TooLargeForStandardNotation);
    EXPECT_EQ(FormatRealStandardNotation(1.0, 2e-60), "1");
}

TEST(BaseNumerals, Int64MultiplicationFits) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t x, y;
        bool fits;
    };
    const Case cases[] = {
        {0, kMin, true},
        {kMin, 0, true},
        {1, kMin, true},
        {-1, kMax, true},
        {-1, kMin, false},
        {kMin, -1, false},
        {3037000499, 3037000499, true},
        {3037000500, 3037000500, false},
        {-3037000500, 3037000500, false},
        {2, 4611686018427387904, false},
        {-2, 4611686018427387904, true},
    };
    for (const Case& c : cases) EXPECT_EQ(Int64MultiplicationFits(c.x, c.y), c.fits) << c.x << " * " << c.y;
}
