#pragma once
// Reading and writing numerals. The strict parsers accept decimal digits only
// (no sign, no blank); they raise NotANumeral for an empty range or any other
// byte and NumeralTooLarge when the value does not fit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"

VNT_DECLARE_EXCEPTION(TooLargeForStandardNotation, DebuggableException);

// A NotANumeral that says what was read: which field held which text (at
// most its first 64 bytes, cut with "..."). A stored value that is no number
// is then found by its description alone, where the class name says nothing.
class FieldNotANumeral : public NotANumeral {
public:
    // `field` names what held the text: "the field \"__FieldCount\"".
    FieldNotANumeral(const std::string& field, ConstData text);
    // "<field> is \"<text>\", not a number"
    const char* what() const noexcept override;

private:
    std::shared_ptr<const std::string> description_;
};

// ---- Parsing ----

std::uint32_t ParseUInt32Numeral(ConstData digits);
std::uint64_t ParseUInt64Numeral(ConstData digits);
// A leading "-" negates what follows and a leading "+" is skipped; the rest is
// read as by ParseUInt64Numeral. NumeralTooLarge outside the signed 64-bit range.
std::int64_t ParseInt64Numeral(ConstData text);
// ParseUInt32Numeral of a stored field's text: FieldNotANumeral, naming the
// field and the text, for a text that is no numeral.
std::uint32_t ParseUInt32Field(ConstData digits, const std::string& field);

// The same, giving the default on any failure.
std::uint32_t ParseUInt32NumeralWithDefault(ConstData digits, std::uint32_t fallback);
std::uint64_t ParseUInt64NumeralWithDefault(ConstData digits, std::uint64_t fallback);
std::int64_t ParseInt64NumeralWithDefault(ConstData text, std::int64_t fallback);

// The first run of decimal digits in a text as an unsigned 32-bit number;
// 0 when there is none or it does not fit.
std::uint32_t ParseLeadingNumeral(ConstData text);
inline std::uint32_t ParseActionIDText(ConstData text) { return ParseLeadingNumeral(text); }

// A text read as the C library's atoi reads it: leading white space (blank,
// tab, line feed, vertical tab, form feed, carriage return), an optional sign,
// then decimal digits up to the first other byte; 0 when no digit follows.
// A value beyond the signed 32-bit range is held at its end of the range.
std::int32_t ParseLeadingInteger(ConstData text);

// Decimal digits with blanks (spaces) ignored; 0 for any other byte or when the
// value passes 32 bits. The empty text gives 0.
std::uint32_t ParseUnsignedDecimal(ConstData text);

// A byte count from a text such as "1.5MB": the leading number as atof reads it
// (0 when there is none), times 1024, 1024^2, 1024^3 or 1024^4 when the text is
// longer than two characters and ends exactly in "KB", "MB", "GB" or "TB";
// truncated towards zero. Never fails: a product outside the signed 64-bit
// range is clamped to it, and a NaN gives 0.
std::int64_t ParseByteSizeText(ConstData text);

// The value of a hexadecimal digit of either case: digits up to "9" count from
// "0", anything above is lower-cased and counted from "a" as 10. The value of a
// byte that is no hexadecimal digit is meaningless.
int HexDigitValue(char digit);
// The lower-case hexadecimal digit of 0..15.
char HexDigitCharacter(unsigned value);

// ---- Formatting ----

// The decimal digits of an unsigned value (no sign, "0" for zero), left-padded
// with zeros to at least minimumDigits digits.
std::string FormatUnsignedDecimal(std::uint64_t value, unsigned minimumDigits = 1);
std::string FormatUnsigned64Decimal(std::uint64_t value, unsigned minimumDigits = 1);
// Appends the same text to an existing one.
void AppendUnsignedDecimal(std::string& text, std::uint64_t value, unsigned minimumDigits = 1);

// Decimal text of an integer in a small buffer of its own: no leading zeros,
// "-" before negative values only.
class NumeralFormatter {
public:
    explicit NumeralFormatter(std::uint64_t value);
    static NumeralFormatter NumeralFormatterInt64(std::int64_t value);

    const char* GetText() const { return text_ + start_; }
    std::size_t Length() const { return sizeof(text_) - 1 - start_; }
    ConstData GetData() const { return ConstData(GetText(), Length()); }

private:
    NumeralFormatter() = default;
    void Fill(std::uint64_t magnitude, bool negative);

    char text_[24] = {};
    std::size_t start_ = sizeof(text_) - 1;
};

// "1,234,567": the decimal digits with "," between groups of three from the right.
std::string FormatCountWithCommas(std::uint64_t count);

// A byte count for people, in units of 1024: "1 byte", "N bytes" below 1024;
// whole KB below 1000 KB; MB, GB and TB with two decimals below 100 of the unit
// and whole from 100 up to 1000 of it (TB whole from 100 TB on).
std::string FormatByteSize(std::uint64_t count);
inline std::string FormatByteCount(std::uint64_t count) { return FormatByteSize(count); }

// Decimal text of a value known within an error bound. The precision exponent
// is floor(log10(error)); the text ends at the coarsest decimal position, not
// finer than that exponent, at which rounding the value still stays within
// the error. An error that is zero, negative or not finite asks for the exact
// double: the shortest text that reads back as the same value.
//
// Standard notation (no exponent); TooLargeForStandardNotation when the value
// is 10^61 or more in size or the precision exponent is -61 or below.
// Non-finite values give FormatNonFiniteReal.
std::string FormatRealStandardNotation(double value, double error);
// Standard notation where FormatRealStandardNotation can write it, otherwise
// scientific notation ("1.25e+70"); non-finite values give FormatNonFiniteReal.
std::string FormatRealNumeral(double value, double error);

// True when x * y lies within the signed 64-bit range.
bool Int64MultiplicationFits(std::int64_t x, std::int64_t y);
