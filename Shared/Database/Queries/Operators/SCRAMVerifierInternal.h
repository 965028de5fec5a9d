#pragma once
// The parts of SCRAMVerifier that only its own file and its tests use; not for
// other production code.

#include "Database/Queries/Operators/SCRAMVerifier.h"

// Lower-case hexadecimal of bytes, and back (characters other than hex digits
// are skipped; at most maxBytes bytes are kept).
std::string HexOfBytes(std::string_view bytes);
std::string BytesOfHex(std::string_view hex, std::size_t maxBytes);
