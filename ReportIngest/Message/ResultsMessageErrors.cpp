#include "ReportIngest/Message/ResultsMessageErrors.h"

namespace {
constexpr const char* kParseErrorText = "An error was encountered in parsing the Results Message.";
}

ResultsMessageParseError::ResultsMessageParseError() : ExceptionPL(kParseErrorText) {}

UndeclaredPluralRowError::UndeclaredPluralRowError() : ExceptionPL(kParseErrorText) {}
