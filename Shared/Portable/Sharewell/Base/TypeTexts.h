#pragma once
// The type and tuple texts of statistics: nested parentheses, elements
// separated by ", " at depth 0.
//   structured type  name "( " members " )"      timed( time range, integer )
//   tuple            a, ( b, c ), d

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Sharewell/Base/Exceptions.h"

VNT_DECLARE_EXCEPTION(BadStructuredTypeName, DebuggableException);
VNT_DECLARE_EXCEPTION(BadTypeList, DebuggableException);
VNT_DECLARE_EXCEPTION(BadTupleString, DebuggableException);
VNT_DECLARE_EXCEPTION(MismatchedParentheses, DebuggableException);

// The position of the first `wanted` byte at parenthesis depth 0, or
// text.size() when there is none. A ")" at depth 0, or an end reached inside
// parentheses, raises MismatchedParentheses.
std::size_t FindAtDepthZero(std::string_view text, char wanted);

// True for a non-empty text whose last byte is ")".
bool EndsWithCloseParenthesis(std::string_view text);

struct StructuredTypeName {
    std::string_view Name;     // the text before the first "("
    std::string_view Members;  // between "( " and " )"
};
// BadStructuredTypeName unless the text is name "( " members " )".
StructuredTypeName SplitStructuredTypeName(std::string_view text);

// The elements of a type list (members of a structured type), split at ","
// at depth 0; every "," must be followed by a blank (BadTypeList). With a
// limit, only the first `limit` elements are split off and looked at.
std::vector<std::string_view> SplitTypeList(std::string_view members, std::size_t limit = SIZE_MAX);

// The elements of a tuple text, split as a type list (BadTupleString for a
// "," without its blank), each unwrapped: an element that starts with "("
// and ends with ")" loses all leading "(" and trailing ")" and then one blank
// on each side (BadTupleString when they are missing). With a limit, only
// the first `limit` elements are split off and looked at.
std::vector<std::string_view> SplitTuple(std::string_view tuple, std::size_t limit = SIZE_MAX);

// The unwrapping of one tuple element.
std::string_view UnwrapTupleElement(std::string_view element);
