#pragma once
// Failures of the Results Message. Those of the type and tuple texts that its
// statistics carry are in Sharewell/Base/TypeTexts.h.

#include "Sharewell/Base/Exceptions.h"

// The message is malformed or incomplete. Text:
// "An error was encountered in parsing the Results Message."
class ResultsMessageParseError : public ExceptionPL {
public:
    ResultsMessageParseError();
    // The same text followed by where and why: " (after N bytes: why)".
    explicit ResultsMessageParseError(const std::string& where);
};

// A row got a second value without being declared plural. Same text.
class UndeclaredPluralRowError : public ExceptionPL {
public:
    UndeclaredPluralRowError();
};
