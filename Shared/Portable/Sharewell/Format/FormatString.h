#pragma once
// FormatString: a message template in English with "{name}" fields, and the
// template actually used to write it: the translation that the override
// list gives for the English text, or the English text itself.
//
// Arguments are bound to the argument fields of the English template in the
// order in which the names first appear there (a name used twice takes one
// argument). The effective template is then expanded by field name, so a
// translation may reorder, repeat or leave out fields, but may not name a
// field that the English template lacks. Values are inserted as they are.
// Output is UTF-8; the wide forms convert it to UTF-16.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Format/FormatErrors.h"
#include "Sharewell/Format/FormatOverrides.h"

// One argument: a text and whether it has a value; one without a value
// expands to nothing.
struct FormatArgument {
    std::string text;
    bool hasValue = false;
};

class FormatArgumentList {
public:
    // A range without storage (a null begin) is an argument without a value.
    void Append(ConstData text) { arguments_.push_back({text.ToString(), text.begin != nullptr}); }
    void Append(const char* text) { Append(ConstData(text)); }
    void Append(std::string text) { arguments_.push_back({std::move(text), true}); }
    void AppendMissing() { arguments_.push_back({std::string(), false}); }

    std::size_t GetCount() const { return arguments_.size(); }
    const FormatArgument& operator[](std::size_t i) const { return arguments_[i]; }

private:
    std::vector<FormatArgument> arguments_;
};

class FormatString {
public:
    // The template text, looked up in GlobalFormatOverrides.
    explicit FormatString(const char* text);
    explicit FormatString(ConstData text);
    // The template text, looked up in another override list.
    FormatString(ConstData text, const FormatOverrideList& overrides);

    const std::string& GetEnglishTemplate() const { return english_; }
    // The translation, or the English template when no table has it.
    const std::string& GetTemplate() const { return effective_; }

    // Binds the next argument to this format (kept with it, used by Expand).
    FormatString& BindArgument(ConstData text) {
        arguments_.Append(text);
        return *this;
    }
    FormatString& BindArgument(std::string text) {
        arguments_.Append(std::move(text));
        return *this;
    }
    FormatString& BindArgument(const char* text) { return BindArgument(ConstData(text)); }
    const FormatArgumentList& GetArguments() const { return arguments_; }

    // Expands with the arguments bound to this format (none unless bound).
    std::string Expand() const { return ExpandArguments(arguments_); }
    // Expands with the given arguments instead of the bound ones.
    // TooManyFormatArguments when the English template has more argument
    // fields than arguments, TooFewFormatArguments when it has fewer;
    // UndefinedFormatVariable for a field of the effective template that is
    // neither bound nor built in; BadFormatStringError and
    // ImproperFormatVariableName for a malformed template.
    std::string ExpandArguments(const FormatArgumentList& arguments) const;
    std::string ExpandFourArguments(ConstData first, ConstData second, ConstData third, ConstData fourth) const;

    // The same, as UTF-16.
    std::u16string ExpandWide() const;
    std::u16string ExpandArgumentsWide(const FormatArgumentList& arguments) const;

private:
    std::string english_;
    std::string effective_;
    FormatArgumentList arguments_;
};

// A 64-bit unsigned number in decimal, given as high and low 32-bit words.
// Each digit's text ("0" to "9") and the digit layout
// "{sign}{j}{i}{h}{g}{f}{e}{d}{c}{b}{a}{9}{8}{7}{6}{5}{4}{3}{2}{1}{0}"
// pass through the override list, so a language can change how numbers look.
// In the layout, {0} is the units digit, {1} the tens and so on up to {j},
// the twentieth; positions above the highest digit are empty, and {sign} is
// empty for these unsigned numbers.
std::string FormatUnsignedNumber(std::uint32_t high, std::uint32_t low);
std::string FormatUnsignedNumber(std::uint32_t high, std::uint32_t low, const FormatOverrideList& overrides);
