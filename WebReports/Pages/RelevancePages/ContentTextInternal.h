#pragma once
// The parts of ContentText that only its own file and its tests use; not for
// other production code.

#include "WebReports/Pages/RelevancePages/ContentText.h"

// The top 8 bits as two lower-case hexadecimal digits, "-", the low 24 bits
// in decimal ("01-42").
std::string FormatSplitIdentifier(std::uint32_t value);

// The range of the first item; BadTupleString when the top-level comma is not
// followed by a blank.
ConstData SplitTupleFirst(const char* begin, const char* end);

// Every leading "(" and trailing ")" removed, and then the blank inside each
// end; a range that does not start with "(" and end with ")" is returned
// unchanged; BadTupleString when what is left does not start and end with a
// blank.
ConstData StripTupleParentheses(const char* begin, const char* end);
