/*
 * Builds page texts in three steps: arguments are gathered as UTF-8 text or digits, the template
 * is expanded with them, and the finished text is converted to the page encoding. The Localize
 * functions differ only in which arguments they append and in which order, and that order ties a
 * value to a field of the English template.
 */
#include "Sharewell/Format/LocalizedTexts.h"

#include "Sharewell/Pipeline/UTF8Text.h"

namespace {

std::string Expand(const char* message, FormatArgumentList& arguments) {
    const FormatString format(message);
    return ConvertUTF8ToPageText(format.ExpandArguments(arguments));
}

// Expansion works in UTF-8, so a page byte such as 0xE9 must be converted before it joins the
// template.
void AppendPageText(FormatArgumentList& arguments, std::string_view text) {
    arguments.Append(ToUTF8Text(ConstData(text)));
}

void AppendNumber(FormatArgumentList& arguments, std::uint32_t number) {
    arguments.Append(FormatUnsignedNumber(0, number));
}

}  // namespace

std::string LocalizeText(const char* message) {
    FormatArgumentList arguments;
    return Expand(message, arguments);
}

std::string LocalizeTextWithArgument(const char* message, std::string_view text) {
    FormatArgumentList arguments;
    AppendPageText(arguments, text);
    return Expand(message, arguments);
}

std::string LocalizeTextWithTwoArguments(const char* message, std::string_view first, std::string_view second) {
    FormatArgumentList arguments;
    AppendPageText(arguments, first);
    AppendPageText(arguments, second);
    return Expand(message, arguments);
}

std::string LocalizeTextWithNumber(const char* message, std::uint32_t number) {
    FormatArgumentList arguments;
    AppendNumber(arguments, number);
    return Expand(message, arguments);
}

std::string LocalizeTextWithNumberAndText(const char* message, std::uint32_t number, std::string_view text) {
    FormatArgumentList arguments;
    AppendNumber(arguments, number);
    AppendPageText(arguments, text);
    return Expand(message, arguments);
}

std::string LocalizeTextWithTextAndNumber(const char* message, std::string_view text, std::uint32_t number) {
    FormatArgumentList arguments;
    AppendPageText(arguments, text);
    AppendNumber(arguments, number);
    return Expand(message, arguments);
}

// Bypasses AppendPageText, so a caller holding page text must convert it to UTF-8 before binding
// it.
std::string FormatToText(const FormatString& format) { return ConvertUTF8ToPageText(format.Expand()); }

std::string ConvertUTF8ToPageText(std::string_view utf8) {
    if (utf8.empty()) return std::string();
    return FromUTF8Text(ConstData(utf8));
}
