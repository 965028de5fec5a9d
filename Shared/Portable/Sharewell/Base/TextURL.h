#pragma once
// Percent-encoding of URL parts and the splitting of query texts.

#include <string>

#include "Sharewell/Base/CharacterSet.h"
#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/ListPL.h"
#include "Sharewell/Base/Pair.h"
#include "Sharewell/Base/StringPL.h"

// Form decoding: "+" becomes a blank; "%" and two hexadecimal digits (either
// case) become that byte; a "%" without two hexadecimal digits behind it is
// dropped and the bytes after it are read as ordinary bytes.
StringPL URLDecodeStringPL(ConstData text);

// Plain decoding: "%" and two hexadecimal digits become that byte; every other
// byte, "+" and a "%" without two hexadecimal digits behind it included, is copied.
std::string URLDecodeToString(ConstData text);

// Every byte of the keep set is copied; every other byte is written as "%" and
// two lower-case hexadecimal digits.
std::string URLEncodeToString(ConstData text, const CharacterSet& keep);
