#pragma once
// The two orders in which the report lists sort their rows by the text of
// one column: a plain case-insensitive order, and a natural one in which
// numbers compare by value, dates written first/second/year (with an
// optional time) chronologically, and texts mixing digits and letters piece
// by piece. Leading white space never counts. The list's sort direction
// gives the sign: descending reverses every answer.

#include <string_view>

// Empty cells come first ascending, last descending; other texts compare
// case-insensitively.
int CompareItemTextPlain(std::string_view a, std::string_view b, bool descending);
int CompareItemTextNatural(std::string_view a, std::string_view b, bool descending);
