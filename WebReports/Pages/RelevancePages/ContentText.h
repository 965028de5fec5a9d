#pragma once
// Small text operations over content and relevance answers that several
// report pages share: the text form of relevance tuples, the severity names
// of content, and the text of a two-part identifier. (Dates written the
// United States way are read by Store/Patchel/USDateText.h, the MIME-typed
// content elements by Store/ActionPreset/XMLElementValues.h and a Patchel's
// wizard fields are its WizardLink.)
//
// A tuple text separates its items by ", "; an item that is itself a tuple
// is written "( a, b )".

#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"

VNT_DECLARE_EXCEPTION(MismatchedParentheses, DebuggableException);
VNT_DECLARE_EXCEPTION(BadTupleString, DebuggableException);

// The first occurrence of the character outside parentheses, or end.
// MismatchedParentheses for a ")" without its "(" and for a "(" never closed.
const char* FindTopLevelCharacter(const char* begin, const char* end, char character);

// The whole text, its first item, and that item without its parentheses.
struct TupleCursor {
    TupleCursor(const char* begin, const char* end);
    ConstData whole;
    ConstData first;
    ConstData firstStripped;
};

// "Unclassified", "Low", "Moderate", "Important", "Critical", "None" for 0 to 5.
const char* SeverityName(int index);
// 4, 3, 1, 2 for "Critical", "Important", "Low", "Moderate" exactly; else 0.
int SeverityFromName(const std::string& name);
