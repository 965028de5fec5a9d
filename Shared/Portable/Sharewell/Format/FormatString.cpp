/*
 * Turns a template and its arguments into text. The constructor picks the translation once;
 * expansion then takes the field names from the English template, checks their number against the
 * arguments, and expands the effective template by name. The number formatter uses the same
 * expansion, with decimal positions as fields.
 */
#include "Sharewell/Format/FormatString.h"

#include <array>
#include <utility>

#include "Sharewell/CodePage/TextConversion.h"
#include "Sharewell/Format/FormatTemplate.h"

FormatString::FormatString(const char* text) : FormatString(ConstData(text), GlobalFormatOverrides()) {}

FormatString::FormatString(ConstData text) : FormatString(text, GlobalFormatOverrides()) {}

// effective_ is computed from english_, so english_ must stay declared first in the class.
FormatString::FormatString(ConstData text, const FormatOverrideList& overrides)
    : english_(text.ToString()), effective_(overrides.Translate(english_)) {}

std::string FormatString::ExpandArguments(const FormatArgumentList& arguments) const {
    // Splitting the English template also raises for a malformed one, even when its translation is
    // well formed.
    const std::vector<std::string_view> fields = ListFormatArgumentFields(english_);
    if (fields.size() > arguments.GetCount()) throw TooManyFormatArguments();
    if (fields.size() < arguments.GetCount()) throw TooFewFormatArguments();

    return ExpandFormatTemplate(effective_, [&](std::string_view name) -> std::string_view {
        // The index of a name in the English order is the index of its argument: for "{x} then
        // {y}", y is field 1 and takes arguments[1] wherever the translation puts it.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i] == name) return arguments[i].text;
        }
        throw UndefinedFormatVariable();
    });
}

std::string FormatString::ExpandFourArguments(ConstData first, ConstData second, ConstData third,
                                              ConstData fourth) const {
    FormatArgumentList arguments;
    for (ConstData argument : {first, second, third, fourth}) arguments.Append(argument);
    return ExpandArguments(arguments);
}

std::u16string FormatString::ExpandWide() const { return ConvertUTF8ToUTF16(Expand()); }

std::u16string FormatString::ExpandArgumentsWide(const FormatArgumentList& arguments) const {
    return ConvertUTF8ToUTF16(ExpandArguments(arguments));
}

std::string FormatUnsignedNumber(std::uint32_t high, std::uint32_t low) {
    return FormatUnsignedNumber(high, low, GlobalFormatOverrides());
}

std::string FormatUnsignedNumber(std::uint32_t high, std::uint32_t low, const FormatOverrideList& overrides) {
    static constexpr std::string_view kLayout = "{sign}{j}{i}{h}{g}{f}{e}{d}{c}{b}{a}{9}{8}{7}{6}{5}{4}{3}{2}{1}{0}";
    static constexpr std::string_view kPositionNames = "0123456789abcdefghij";

    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    std::uint64_t value = (std::uint64_t{high} << 32) | low;
    std::array<std::string, 20> positions;  // [0] is the units digit
    std::size_t count = 0;
    // Runs at least once, so 0 gives one "0". 1021 fills positions 0 to 3 with 1, 2, 0, 1.
    do {
        const char digit = static_cast<char>('0' + value % 10);
        positions[count++] = overrides.Translate(std::string_view(&digit, 1));
        value /= 10;
    } while (value != 0);

    const std::string layout = overrides.Translate(kLayout);
    return ExpandFormatTemplate(layout, [&](std::string_view name) -> std::string_view {
        if (name == "sign") return {};
        if (name.size() == 1) {
            const std::size_t position = kPositionNames.find(name[0]);
            if (position != std::string_view::npos) return positions[position];
        }
        throw UndefinedFormatVariable();
    });
}
