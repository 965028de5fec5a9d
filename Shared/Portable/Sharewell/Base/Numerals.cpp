#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/NumeralsInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::uint64_t kUInt32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kUInt64Max = std::numeric_limits<std::uint64_t>::max();

}  // namespace

// ---- Parsing ----

std::uint64_t ParseUInt64Numeral(ConstData digits) {
    if (digits.empty()) throw NotANumeral();
    std::uint64_t value = 0;
    bool tooLarge = false;
    for (char c : digits.view()) {
        if (!IsDigit(c)) throw NotANumeral();
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // A non-digit later in the range still makes it no numeral at all.
        if (value > (kUInt64Max - digit) / 10) tooLarge = true;
        if (!tooLarge) value = value * 10 + digit;
    }
    if (tooLarge) throw NumeralTooLarge();
    return value;
}

std::uint32_t ParseUInt32Numeral(ConstData digits) {
    const std::uint64_t value = ParseUInt64Numeral(digits);
    if (value > kUInt32Max) throw NumeralTooLarge();
    return static_cast<std::uint32_t>(value);
}

FieldNotANumeral::FieldNotANumeral(const std::string& field, ConstData text) {
    constexpr std::size_t kShown = 64;
    const std::string_view whole = text.view();
    const std::string shown = whole.size() > kShown ? std::string(whole.substr(0, kShown)) + "..." : std::string(whole);
    description_ = std::make_shared<const std::string>(field + " is \"" + shown + "\", not a number");
}

const char* FieldNotANumeral::what() const noexcept { return description_->c_str(); }

std::uint32_t ParseUInt32Field(ConstData digits, const std::string& field) {
    try {
        return ParseUInt32Numeral(digits);
    } catch (const NotANumeral&) {
        throw FieldNotANumeral(field, digits);
    }
}

std::int64_t ParseInt64Numeral(ConstData text) {
    bool negative = false;
    ConstData digits = text;
    if (!digits.empty() && (*digits.begin == '-' || *digits.begin == '+')) {
        negative = *digits.begin == '-';
        ++digits.begin;
    }
    const std::uint64_t magnitude = ParseUInt64Numeral(digits);
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > kLargest + 1) throw NumeralTooLarge();
        // Negate in unsigned arithmetic so that -2^63 needs no signed overflow.
        return magnitude == kLargest + 1 ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kLargest) throw NumeralTooLarge();
    return static_cast<std::int64_t>(magnitude);
}

std::uint32_t ParseUInt32NumeralWithDefault(ConstData digits, std::uint32_t fallback) {
    try {
        return ParseUInt32Numeral(digits);
    } catch (const NotANumeral&) {
    } catch (const NumeralTooLarge&) {}
    return fallback;
}

std::uint64_t ParseUInt64NumeralWithDefault(ConstData digits, std::uint64_t fallback) {
    try {
        return ParseUInt64Numeral(digits);
    } catch (const NotANumeral&) {
    } catch (const NumeralTooLarge&) {}
    return fallback;
}

std::int64_t ParseInt64NumeralWithDefault(ConstData text, std::int64_t fallback) {
    try {
        return ParseInt64Numeral(text);
    } catch (const NotANumeral&) {
    } catch (const NumeralTooLarge&) {}
    return fallback;
}

std::uint32_t ParseLeadingNumeral(ConstData text) {
    const char* first = text.begin;
    while (first != text.end && !IsDigit(*first)) ++first;
    const char* last = first;
    while (last != text.end && IsDigit(*last)) ++last;
    if (first == last) return 0;
    return ParseUInt32NumeralWithDefault(ConstData(first, last), 0);
}

std::int32_t ParseLeadingInteger(ConstData text) {
    const char* p = text.begin;
    while (p != text.end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p != text.end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    for (; p != text.end && IsDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > kLimit) value = kLimit;  // held: more digits change nothing
    }
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(value == kLimit ? kLimit - 1 : value);
}

std::uint32_t ParseUnsignedDecimal(ConstData text) {
    std::uint64_t value = 0;
    for (char c : text.view()) {
        if (c == ' ') continue;
        if (!IsDigit(c)) return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > kUInt32Max) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

std::int64_t ParseByteSizeText(ConstData text) {
    if (text.empty()) return 0;
    const std::string copy = text.ToString();  // atof needs a terminator
    double bytes = std::atof(copy.c_str());
    if (copy.size() > 2) {
        const std::string_view unit = std::string_view(copy).substr(copy.size() - 2);
        if (unit == "KB")
            bytes *= 1024.0;
        else if (unit == "MB")
            bytes *= 1024.0 * 1024.0;
        else if (unit == "GB")
            bytes *= 1024.0 * 1024.0 * 1024.0;
        else if (unit == "TB")
            bytes *= 1024.0 * 1024.0 * 1024.0 * 1024.0;
    }
    // Converting a double outside the target range is undefined; clamp instead.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isnan(bytes)) return 0;
    if (bytes >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (bytes <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(bytes);  // truncates towards zero
}

int HexDigitValue(char digit) {
    if (digit <= '9') return digit - '0';
    return (digit | 0x20) - 'a' + 10;
}

char HexDigitCharacter(unsigned value) { return "0123456789abcdef"[value & 15u]; }

// ---- Formatting ----

void AppendUnsignedDecimal(std::string& text, std::uint64_t value, unsigned minimumDigits) {
    const NumeralFormatter digits(value);
    if (minimumDigits > digits.Length()) text.append(minimumDigits - digits.Length(), '0');
    text.append(digits.GetText(), digits.Length());
}

std::string FormatUnsignedDecimal(std::uint64_t value, unsigned minimumDigits) {
    std::string text;
    AppendUnsignedDecimal(text, value, minimumDigits);
    return text;
}

std::string FormatUnsigned64Decimal(std::uint64_t value, unsigned minimumDigits) {
    return FormatUnsignedDecimal(value, minimumDigits);
}

NumeralFormatter::NumeralFormatter(std::uint64_t value) { Fill(value, false); }

NumeralFormatter NumeralFormatter::NumeralFormatterInt64(std::int64_t value) {
    NumeralFormatter formatter;
    // The magnitude in unsigned arithmetic, which also holds -2^63.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    formatter.Fill(magnitude, value < 0);
    return formatter;
}

void NumeralFormatter::Fill(std::uint64_t magnitude, bool negative) {
    start_ = sizeof(text_) - 1;
    text_[start_] = '\0';
    do {
        text_[--start_] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) text_[--start_] = '-';
}

std::string FormatCountWithCommas(std::uint64_t count) {
    const NumeralFormatter digits(count);
    std::string text;
    const std::size_t length = digits.Length();
    for (std::size_t i = 0; i < length; ++i) {
        if (i != 0 && (length - i) % 3 == 0) text += ',';
        text += digits.GetText()[i];
    }
    return text;
}

namespace {

// The whole count, ".", two digits of hundredths and the unit.
std::string WithHundredths(std::uint64_t whole, std::uint64_t hundredths, const char* unit) {
    std::string text = FormatUnsignedDecimal(whole);
    text += '.';
    AppendUnsignedDecimal(text, hundredths, 2);
    text += unit;
    return text;
}

}  // namespace

std::string FormatByteSize(std::uint64_t count) {
    if (count < 1024) return count == 1 ? "1 byte" : FormatUnsignedDecimal(count) + " bytes";
    const std::uint64_t kb = count >> 10;
    if (kb < 1000) return FormatUnsignedDecimal(kb) + " KB";
    const std::uint64_t mb = count >> 20;
    if (mb < 100) return WithHundredths(mb, (kb & 1023) * 25 / 256, " MB");
    if (mb < 1000) return FormatUnsignedDecimal(mb) + " MB";
    const std::uint64_t gb = count >> 30;
    if (gb < 100) return WithHundredths(gb, (mb & 1023) * 25 / 256, " GB");
    if (gb < 1000) return FormatUnsignedDecimal(gb) + " GB";
    const std::uint64_t tb = count >> 40;
    if (tb < 100) return WithHundredths(tb, (gb & 1023) * 100 / 1024, " TB");
    return FormatUnsignedDecimal(tb) + " TB";
}

// ---- Real numbers ----

std::string FormatNonFiniteReal(double value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "+infinity" : "-infinity";
}

namespace {

// The decimal exponent of a positive finite value: floor(log10(value)), read
// from the correctly rounded decimal form rather than from log10.
int DecimalExponent(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.20e", value);
    const char* exponent = std::strchr(buffer, 'e');
    return exponent ? std::atoi(exponent + 1) : 0;
}

// A magnitude rounded at one decimal position: its significant digits, the
// position of the last of them (10^lastPosition), and the position down to
// which it is written.
struct RoundedDecimal {
    std::string digits;  // "0" when the value rounds to zero
    int lastPosition = 0;
    int precision = 0;

    bool IsZero() const { return digits.find_first_not_of('0') == std::string::npos; }
    int FirstPosition() const { return lastPosition + static_cast<int>(digits.size()) - 1; }
    // The digit at 10^position, zero outside the significant digits.
    char DigitAt(int position) const {
        if (position < lastPosition || position > FirstPosition()) return '0';
        return digits[static_cast<std::size_t>(FirstPosition() - position)];
    }
};

RoundedDecimal RoundAt(double magnitude, int exponent, int position) {
    RoundedDecimal rounded;
    rounded.precision = position;
    const int count = exponent - position + 1;
    if (count <= 0) {
        // The position lies above the leading digit: the value rounds to one unit of
        // it when that digit sits right below and is 5 or more, else to 0. Thirty
        // digits show a double's leading digit exactly.
        char leading[64];
        std::snprintf(leading, sizeof leading, "%.30e", magnitude);
        const bool roundsUp = count == 0 && leading[0] >= '5';
        rounded.digits.assign(1, roundsUp ? '1' : '0');
        rounded.lastPosition = position;
        return rounded;
    }
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.*e", count - 1, magnitude);
    for (const char* p = buffer; *p && *p != 'e'; ++p)
        if (*p != '.') rounded.digits += *p;
    const int firstPosition = std::atoi(std::strchr(buffer, 'e') + 1);  // one more on a carry
    rounded.lastPosition = firstPosition - (count - 1);
    return rounded;
}

std::string StandardText(const RoundedDecimal& rounded, bool negative) {
    if (rounded.IsZero()) return "0";  // a value lost in its error, written plainly
    std::string text;
    if (negative) text += '-';
    for (int position = std::max(rounded.FirstPosition(), 0); position >= 0; --position)
        text += rounded.DigitAt(position);
    if (rounded.precision < 0) {
        text += '.';
        for (int position = -1; position >= rounded.precision; --position) text += rounded.DigitAt(position);
    }
    return text;
}

std::string ScientificText(const RoundedDecimal& rounded, bool negative) {
    if (rounded.IsZero()) return "0";
    std::string text;
    if (negative) text += '-';
    const int first = rounded.FirstPosition();
    text += rounded.DigitAt(first);
    if (rounded.precision < first) {
        text += '.';
        for (int position = first - 1; position >= rounded.precision; --position) text += rounded.DigitAt(position);
    }
    text += first < 0 ? "e-" : "e+";
    AppendUnsignedDecimal(text, static_cast<std::uint64_t>(first < 0 ? -first : first), 2);
    return text;
}

// The value rounded at the coarsest position, not finer than the precision
// exponent, that keeps it within the error of the exact value.
struct Rounding {
    RoundedDecimal rounded;
    int precisionExponent = 0;
};

Rounding RoundWithinError(double value, double error) {
    const double magnitude = std::fabs(value);
    const int exponent = DecimalExponent(magnitude);
    const bool exact = !(error > 0) || !std::isfinite(error);
    Rounding result;
    // Seventeen significant digits always read back as the same double.
    result.precisionExponent = exact ? exponent - 16 : DecimalExponent(error);
    const double allowed = exact ? 0.0 : error;
    for (int position = std::max(exponent, result.precisionExponent) + 1;; --position) {
        result.rounded = RoundAt(magnitude, exponent, position);
        if (position <= result.precisionExponent) break;
        const double back = std::strtod(StandardText(result.rounded, false).c_str(), nullptr);
        if (std::fabs(back - magnitude) <= allowed) break;
    }
    return result;
}

constexpr double kStandardLimit = 1e61;
constexpr int kFinestStandardExponent = -61;

}  // namespace

std::string FormatRealStandardNotation(double value, double error) {
    if (!std::isfinite(value)) return FormatNonFiniteReal(value);
    if (value == 0) return "0";
    if (std::fabs(value) >= kStandardLimit) throw TooLargeForStandardNotation();
    const Rounding rounding = RoundWithinError(value, error);
    if (rounding.precisionExponent <= kFinestStandardExponent) throw TooLargeForStandardNotation();
    return StandardText(rounding.rounded, value < 0);
}

std::string FormatRealNumeral(double value, double error) {
    if (!std::isfinite(value)) return FormatNonFiniteReal(value);
    if (value == 0) return "0";
    const Rounding rounding = RoundWithinError(value, error);
    if (std::fabs(value) < kStandardLimit && rounding.precisionExponent > kFinestStandardExponent)
        return StandardText(rounding.rounded, value < 0);
    return ScientificText(rounding.rounded, value < 0);
}

bool Int64MultiplicationFits(std::int64_t x, std::int64_t y) {
    std::int64_t product = 0;
    return !__builtin_mul_overflow(x, y, &product);
}
