#pragma once
// The parts of TextURL that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Base/TextURL.h"

// Splits a query text into (name, value) pairs in order. "&" and ";" separate
// pairs; the first "=" of a pair separates name and value, later ones belong to
// the value. A name that meets a separator before any "=" is dropped; a
// separator after a value always ends a pair, even an empty one; at the end of
// the text a last pair is kept when its name or value is not empty. Names and
// values are decoded with URLDecodeStringPL after the split.
ListPL<Pair<StringPL, StringPL>> ParseQueryPairs(ConstData query);
