#pragma once
// The template language: literal text with fields written "{name}". A name
// is letters, digits and "_"; a name that begins with "_" is a built-in
// constant and takes no argument. A "}" outside a field is literal text; a
// literal "{" can only be written as {_obrace}.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One token of a template: literal text, or a field (its name, without braces).
struct FormatToken {
    bool isField = false;
    std::string_view text;
};

// The tokens of a template, in order; they refer to the template text.
// BadFormatStringError for a "{" without "}", ImproperFormatVariableName for a
// bad name.
std::vector<FormatToken> SplitFormatTemplate(std::string_view text);

inline bool IsBuiltInFormatFieldName(std::string_view name) { return name.starts_with('_'); }

// The text of a built-in field: "_obrace" "{", "_cbrace" "}", "_tab", "_cr",
// "_lf", "_crlf". UndefinedFormatVariable for any other name.
std::string_view BuiltInFormatField(std::string_view name);

// The argument fields (names not beginning with "_") in the order of their
// first appearance, each name once.
std::vector<std::string_view> ListFormatArgumentFields(std::string_view text);

// Expands a template: literal text is copied, a built-in field replaced by
// its constant, any other field by what lookup gives for its name (lookup
// raises for an unknown name).
std::string ExpandFormatTemplate(std::string_view text,
                                 const std::function<std::string_view(std::string_view)>& lookup);
