#pragma once
// The parts of RowVersionColumns that only its own file and its tests use; not for
// other production code.

#include "Database/RowVersion/RowVersionColumns.h"

// The unsigned number of eight bytes, the first the most significant.
std::uint64_t DecodeRowVersion(const unsigned char* bytes);

// The end of the range without its trailing zero components.
const std::uint32_t* TrimManyVersion(const std::uint32_t* begin, const std::uint32_t* end);

// Binds an encoded version column as the next parameter (binary, VARBINARY of
// size 512, with the byte count as its length). Buffer and count are read when
// the statement executes.
void BindManyVersionParameter(ODBCParameterBinder& parameters, const unsigned char (&buffer)[kManyVersionColumnBytes],
                              const SQLLEN& byteCount);
