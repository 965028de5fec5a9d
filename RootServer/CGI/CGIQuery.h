#pragma once
// Query strings of name=value pairs and the URL decoding of their parts.

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/ListPL.h"
#include "Sharewell/Base/Pair.h"
#include "Sharewell/Base/StringPL.h"

using CGIParameterList = ListPL<Pair<StringPL, StringPL>>;

// The pairs of a query text in order, duplicates kept. "&" and ";" separate
// pairs; the first "=" separates name from value (later ones belong to the
// value). A name that meets a separator before any "=" is dropped; a last
// name without "=" is kept with an empty value. Names and values are decoded
// with URLDecodeText. Never fails.
CGIParameterList ParseQueryParameters(ConstData query);

// Form decoding: "+" becomes a blank; "%" with two hexadecimal digits becomes
// that byte; a "%" without two hexadecimal digits behind it is dropped.
StringPL URLDecodeText(const StringPL& text);

// Plain percent-decoding of a byte range ("+" stays): the decoding of request
// paths. An empty range gives the empty text.
StringPL URLDecodeRangeToStringPL(ConstData range);
