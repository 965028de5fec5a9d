#include "Sharewell/Base/SignedNumerals.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/SignedNumeralsInternal.h"

std::string FormatInt64WithSign(std::int64_t value) {
    const NumeralFormatter digits = NumeralFormatter::NumeralFormatterInt64(value);
    std::string text = value > 0 ? "+" : (value == 0 ? " " : "");
    text.append(digits.GetText(), digits.Length());
    return text;
}

std::string FormatUInt16WithSign(std::uint16_t value) { return FormatInt64WithSign(value); }
