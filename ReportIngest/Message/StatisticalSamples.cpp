#include "ReportIngest/Message/StatisticalSamples.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "ReportIngest/Message/StatisticalSamplesInternal.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TypeTexts.h"
#include "Sharewell/Time/TimeParser.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void FailValidation(const char* condition) {
    throw ExceptionPL(std::string("validation ") + condition + " failed");
}

// Reads blanks, an optional sign and then digits (blanks among them skipped)
// of an integer or exponent part; appends the digits to `digits`.
bool ReadSignedDigits(std::string_view text, std::string& digits, bool& negative) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            digits.push_back(text[i]);
        } else if (text[i] != ' ') {
            return false;
        }
    }
    return true;
}

// Past this an exponent makes the value 0 or infinite whatever digits the
// text holds; the exponents below it and the digits' places fit in 64 bits.
constexpr long long kExponentBound = 1'000'000'000'000'000;

// The power of ten at which the first digit that is not 0 stands; the
// digits hold one.
long long LeadingDigitPower(const std::string& integerDigits, const std::string& fractionDigits, long long exponent) {
    const std::size_t first = integerDigits.find_first_not_of('0');
    if (first != std::string::npos) return static_cast<long long>(integerDigits.size() - 1 - first) + exponent;
    const std::size_t inFraction = fractionDigits.find_first_not_of('0');
    return exponent - 1 - static_cast<long long>(inFraction == std::string::npos ? 0 : inFraction);
}

}  // namespace

bool IsStatisticalSampleType(std::string_view typeName) {
    return typeName == "boolean" || typeName == "floating point" || typeName == "integer";
}

double ConvertStatisticalValue(std::string_view value, std::string_view typeName) {
    if (typeName == "boolean") return EqualsIgnoringCase(value, "true") ? 1.0 : 0.0;
    if (typeName == "integer") return static_cast<double>(ParseUInt64Numeral(ConstData(value)));
    if (typeName == "floating point") return ParseDecimalFloat(value);
    FailValidation("ConvertableToStatisticalSample( typeName )");
}

double ParseDecimalFloat(std::string_view text) {
    if (text.find_first_of("nN") != std::string_view::npos) throw NotAFloatingPoint();

    std::string_view mantissa = text;
    long long exponent = 0;
    const std::size_t e = text.find_first_of("eE");
    if (e != std::string_view::npos) {
        mantissa = text.substr(0, e);
        std::string exponentDigits;
        bool exponentNegative = false;
        if (!ReadSignedDigits(text.substr(e + 1), exponentDigits, exponentNegative) || exponentDigits.empty()) {
            throw NotAFloatingPoint();
        }
        for (char c : exponentDigits) exponent = std::min(kExponentBound, exponent * 10 + (c - '0'));
        if (exponentNegative) exponent = -exponent;
    }

    std::string_view integerPart = mantissa;
    std::string_view fractionPart;
    const std::size_t point = mantissa.find('.');
    if (point != std::string_view::npos) {
        integerPart = mantissa.substr(0, point);
        fractionPart = mantissa.substr(point + 1);
    }
    std::string integerDigits;
    bool negative = false;
    if (!ReadSignedDigits(integerPart, integerDigits, negative)) throw NotAFloatingPoint();
    std::string fractionDigits;
    for (char c : fractionPart) {
        if (IsDigit(c)) {
            fractionDigits.push_back(c);
        } else if (c != ' ') {
            throw NotAFloatingPoint();
        }
    }
    if (integerDigits.empty() && fractionDigits.empty()) throw NotAFloatingPoint();

    // The digits in the form the standard conversion reads (correctly
    // rounded and independent of the locale).
    const std::string normal = (integerDigits.empty() ? std::string("0") : integerDigits) + "." + fractionDigits + "e" +
                               std::to_string(exponent);
    double magnitude = 0;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), magnitude);
    // Out of range is too large when the first digit that is not 0 stands at
    // a power of ten of at least 0 (the smallest double is far below 1, the
    // largest far above), else too small: 1 and 309 zeros is infinite as
    // 1e309 is, and so is 400 nines with e-10.
    if (result.ec == std::errc::result_out_of_range)
        magnitude = LeadingDigitPower(integerDigits, fractionDigits, exponent) >= 0
                        ? std::numeric_limits<double>::infinity()
                        : 0.0;
    return negative ? -magnitude : magnitude;
}

bool IsTimedDescriptor(std::string_view descriptor) {
    if (!EndsWithCloseParenthesis(descriptor)) return false;
    return SplitStructuredTypeName(descriptor).Name == "timed";
}

std::string GetTimedSampleType(std::string_view descriptor) {
    const StructuredTypeName type = SplitStructuredTypeName(descriptor);
    // Members after the sample type are not looked at.
    const std::vector<std::string_view> members = SplitTypeList(type.Members, 2);
    if (members[0] != "time range") FailValidation("*memberTypeIt == ConstData( \"time range\", 10 )");
    if (members.size() < 2) FailValidation("++memberTypeIt != typeInfo.MembersEnd()");
    if (!IsStatisticalSampleType(members[1])) FailValidation("ConvertableToStatisticalSample( *memberTypeIt )");
    return std::string(members[1]);
}

TimedSample ParseTimedSample(std::string_view value, std::string_view sampleType) {
    if (value.empty()) FailValidation("it != end");
    // Only the range and the value are read; further elements are not looked at.
    const std::vector<std::string_view> elements = SplitTuple(value, 2);
    const std::string_view range = elements[0];

    // "(.+) to (.+)" over the whole element, the first group greedy: the
    // split is at the last " to " that leaves a byte on either side.
    constexpr std::string_view kTo = " to ";
    std::size_t split = std::string_view::npos;
    if (range.size() >= kTo.size() + 2) {
        for (std::size_t at = range.size() - kTo.size() - 1; at >= 1; --at) {
            if (range.substr(at, kTo.size()) == kTo) {
                split = at;
                break;
            }
        }
    }
    if (split == std::string_view::npos) {
        FailValidation("boost::regex_match( timeRange.c_str(), match, timeRangeText )");
    }
    TimedSample sample;
    const Instant start = Instant::FromZonedTime(ParseZonedTime(ConstData(range.substr(0, split))));
    const Instant end = Instant::FromZonedTime(ParseZonedTime(ConstData(range.substr(split + kTo.size()))));
    sample.Start = static_cast<double>(start.GetMicroseconds()) / 1000000.0;
    sample.End = static_cast<double>(end.GetMicroseconds()) / 1000000.0;
    if (elements.size() < 2) FailValidation("++it != end");
    sample.Value = ConvertStatisticalValue(elements[1], sampleType);
    return sample;
}
