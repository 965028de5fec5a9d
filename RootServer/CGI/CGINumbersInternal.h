#pragma once
// The parts of CGINumbers that only its own file and its tests use; not for
// other production code.

#include "RootServer/CGI/CGINumbers.h"

// Appends the decimal digits of the value ("0" for zero); BufferWriterOverflow
// as the writer's other operations.
BufferWriter& WriteUnsigned64(BufferWriter& writer, std::uint64_t value);
// The same for a signed value; a negative one gets a leading "-".
BufferWriter& WriteInt64(BufferWriter& writer, std::int64_t value);
