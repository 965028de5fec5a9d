#pragma once
// The texts that pages show: an English message template, looked up in the
// translation of the loaded user-interface language (the process-wide format
// overrides), its "{name}" fields filled with the arguments in the order of
// the English template, and the result converted from UTF-8 to the page
// encoding (the ANSI code page). Arguments are inserted as they are: nothing
// is escaped here; the page writer escapes where a value meets markup.
//
// Text arguments are page text (ANSI) and are converted to UTF-8 before they
// are bound. A template whose fields and arguments do not match throws the
// format library's errors (TooManyFormatArguments, TooFewFormatArguments,
// UndefinedFormatVariable ...).

#include <cstdint>
#include <string>
#include <string_view>

#include "Sharewell/Format/FormatString.h"

std::string LocalizeText(const char* message);
std::string LocalizeTextWithArgument(const char* message, std::string_view text);
std::string LocalizeTextWithTwoArguments(const char* message, std::string_view first, std::string_view second);
std::string LocalizeTextWithNumber(const char* message, std::uint32_t number);
std::string LocalizeTextWithNumberAndText(const char* message, std::uint32_t number, std::string_view text);
std::string LocalizeTextWithTextAndNumber(const char* message, std::string_view text, std::uint32_t number);

// Expands a format whose arguments the caller has bound already (as UTF-8 or
// ASCII text) and converts the result to the page encoding.
std::string FormatToText(const FormatString& format);

// UTF-8 text in the page encoding; characters the code page lacks become "?".
std::string ConvertUTF8ToPageText(std::string_view utf8);
