/*
 * Builds the Results Message errors on one shared text; only the ResultsMessageParseError given a
 * place adds more, in parentheses after it.
 */
#include "ReportIngest/Message/ResultsMessageErrors.h"

namespace {
constexpr const char* kParseErrorText = "An error was encountered in parsing the Results Message.";
}

ResultsMessageParseError::ResultsMessageParseError() : ExceptionPL(kParseErrorText) {}

ResultsMessageParseError::ResultsMessageParseError(const std::string& where)
    : ExceptionPL(std::string(kParseErrorText) + " (" + where + ")") {}

UndeclaredPluralRowError::UndeclaredPluralRowError() : ExceptionPL(kParseErrorText) {}
