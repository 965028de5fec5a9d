#pragma once
// 64-bit number writers of the reply buffer.

#include <cstdint>

#include "Sharewell/Base/BufferWriter.h"

// Appends the decimal digits of the value ("0" for zero); BufferWriterOverflow
// as the writer's other operations.
BufferWriter& WriteUnsigned64(BufferWriter& writer, std::uint64_t value);
// The same for a signed value; a negative one gets a leading "-".
BufferWriter& WriteInt64(BufferWriter& writer, std::int64_t value);
