#pragma once
// The forms of a ManyVersion that name and announce site versions.

#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Trust/ManyVersion.h"

// The SHA-1 digest of the version text (trailing zero components dropped;
// the zero version has the empty text), as 40 lower-case hexadecimal
// characters. It names the many-version files of a site.
std::string ManyVersionKey(const ManyVersion& version);

// Each component up to the last non-zero one as 4 bytes, least significant
// first, through the CRC of the compressed-file format (polynomial
// 0x04C11DB7, register starting at all ones); the complement of the final
// register. 1 and 1,0 give the same CRC.
std::uint32_t ManyVersionCRC(const ManyVersion& version);
