#pragma once
// Small text transformations shared across the program.

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Pair.h"
#include "Sharewell/Base/StringPL.h"

// A copy in which every "\r\n", then every "\n\r", then every "\n", then every
// "\r" is replaced by one blank (four passes in that order).
StringPL FlattenLineBreaks(ConstData text);

// A copy in which each of the nine bytes " * / : < > ? \ | (the double quote,
// asterisk, slash, colon, less-than, greater-than, question mark, backslash and
// vertical bar) becomes the replacement; control characters stay.
StringPL ReplaceInvalidFileNameCharacters(ConstData text, char replacement);

// A copy with "&", "<", ">" and the double quote written as "&amp;", "&lt;",
// "&gt;" and "&quot;".
StringPL EscapeHTML(ConstData text);

// The text before the first "=" and the text after it, untrimmed;
// NotNameEqualsValue when the text holds no "=".
Pair<StringPL, StringPL> SplitNameEqualsValue(ConstData text);
inline Pair<StringPL, StringPL> ParseNameEqualsValue(ConstData text) { return SplitNameEqualsValue(text); }

// The line of a header field inside a header text. The name is trimmed of
// blanks, tabs, CR and LF and gets a ":" unless it ends with one; it matches
// ignoring ASCII case at the start of the text or right after a CR or LF. The
// range runs from the match over any folded continuation lines (lines that
// begin with a blank or a tab) to the end of the last line, its line break
// excluded, or to the end of the text. No match gives an empty range.
ConstData FindHeaderField(ConstData text, ConstData name);
