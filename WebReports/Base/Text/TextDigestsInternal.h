#pragma once
// The parts of TextDigests that only its own file and its tests use; not for
// other production code.

#include "WebReports/Base/Text/TextDigests.h"

// The base-64 form of 40 lower-case hexadecimal digits; ExceptionPL "Unable
// to convert the hex as a character to a number..." for any other character.
std::string HexDigestToBase64(std::string_view hex);
