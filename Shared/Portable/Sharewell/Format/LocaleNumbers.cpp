/*
 * Writes numbers with a locale's separators, grouping and negative style. A process-wide default
 * format, guarded by a mutex, is set from the environment or by a caller; formatting works on a
 * copy of it. The number is first written as plain digits, then split at the point, grouped and
 * given its sign.
 */
#include "Sharewell/Format/LocaleNumbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "Sharewell/Format/FormatErrors.h"
#include "Sharewell/Format/LocaleNumbersInternal.h"

namespace {

// The most fraction digits a number is written with.
constexpr int kMostFractionDigits = 9;

std::mutex numberFormatLock;

// Hands out a reference to the shared format, so callers must hold numberFormatLock while they use
// it.
LocaleNumberFormat& UserNumberFormat() {
    static LocaleNumberFormat format = EnglishUnitedStatesNumberFormat();
    return format;
}

// The whole-number digits with the format's group separators put in.
std::string GroupedDigits(const LocaleNumberFormat& format, const std::string& digits) {
    if (format.groupSizes.empty() || format.groupSizes.front() <= 0) return digits;
    std::vector<std::string> groups;  // rightmost first
    std::size_t end = digits.size();
    std::size_t group = 0;
    // Takes groups from the right. With sizes {3, 2} and repeatLastGroup, "1234567" becomes 567,
    // 34, 12 and is joined as "12,34,567"; without the repeat it is "1234,567".
    while (end > 0) {
        int size = 0;
        if (group < format.groupSizes.size())
            size = format.groupSizes[group];
        else if (format.repeatLastGroup)
            size = format.groupSizes.back();
        // Past the sizes, or at a size of 0: the rest is one group.
        const std::size_t taken = size <= 0 ? end : std::min<std::size_t>(end, static_cast<std::size_t>(size));
        groups.push_back(digits.substr(end - taken, taken));
        end -= taken;
        ++group;
    }
    std::string grouped;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        if (!grouped.empty()) grouped += format.thousandsSeparator;
        grouped += *it;
    }
    return grouped;
}

// Order 1 and unlisted values put the sign directly in front.
std::string WithNegativeSign(const LocaleNumberFormat& format, const std::string& number) {
    switch (format.negativeOrder) {
        case 0: return "(" + number + ")";
        case 2: return format.negativeSign + " " + number;
        case 3: return number + format.negativeSign;
        case 4: return number + " " + format.negativeSign;
        default: return format.negativeSign + number;
    }
}

}  // namespace

const LocaleNumberFormat& EnglishUnitedStatesNumberFormat() {
    static const LocaleNumberFormat format;
    return format;
}

LocaleNumberFormat GetUserDefaultNumberFormat() {
    std::lock_guard guard(numberFormatLock);
    // Copied out before the guard releases the lock.
    return UserNumberFormat();
}

void SetUserDefaultNumberFormat(const LocaleNumberFormat& format) {
    std::lock_guard guard(numberFormatLock);
    UserNumberFormat() = format;
}

std::string FormatNumberWithFormat(const LocaleNumberFormat& format, double value, double step) {
    if (!std::isfinite(value)) throw NumberNotFinite();
    // Rounds to the nearest multiple of step, halves away from zero: 7.3 with step 0.5 is 14.6
    // steps, rounded to 15, giving 7.5. A step of zero, below zero or not finite leaves the value
    // alone.
    if (step > 0 && std::isfinite(step)) value = std::round(value / step) * step;
    const int fractionDigits = std::clamp(format.fractionDigits, 0, kMostFractionDigits);
    // The digits of the magnitude, "1234.50"; the sign is the format's. The
    // largest double has 309 whole digits.
    std::array<char, 320 + kMostFractionDigits> digits;
    const std::to_chars_result written = std::to_chars(digits.data(), digits.data() + digits.size(), std::fabs(value),
                                                       std::chars_format::fixed, fractionDigits);
    const std::string plain(digits.data(), written.ptr);

    const std::size_t point = plain.find('.');
    const std::string whole = plain.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : plain.substr(point + 1);
    // Without leadingZero, 0.5 is written ".50"; a 0 with no fraction keeps its digit, or nothing
    // would be left.
    std::string number =
        whole == "0" && !format.leadingZero && !fraction.empty() ? std::string() : GroupedDigits(format, whole);
    if (!fraction.empty()) number += format.decimalSeparator + fraction;
    // Judged on the written digits, so -0.004 with two fraction digits gives "0.00" without a
    // sign.
    const bool negative = value < 0 && plain.find_first_of("123456789") != std::string::npos;
    return negative ? WithNegativeSign(format, number) : number;
}

std::string FormatLocaleNumber(double value, double step) {
    return FormatNumberWithFormat(GetUserDefaultNumberFormat(), value, step);
}

// The first variable that is set and not empty decides, even if its locale has no entry of its own
// and so gets the English format. Returns that variable's value unchanged, or an empty string when
// none is set.
std::string UseNumberFormatOfProcessLocale() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        SetUserDefaultNumberFormat(NumberFormatOfLocale(value));
        return value;
    }
    SetUserDefaultNumberFormat(EnglishUnitedStatesNumberFormat());
    return std::string();
}
