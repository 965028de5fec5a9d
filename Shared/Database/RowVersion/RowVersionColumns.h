#pragma once
// The column forms of row versions and object versions, and the two ways the
// queries read only what changed.
//
// A row version is eight bytes, most significant first, read as an unsigned
// 64-bit number (queries select rowversion_bytes(Sequence) for this form, or
// the bigint itself). An object version column (varbinary(512), bytea here)
// holds the significant components of a ManyVersion as big-endian 32-bit
// words, at most 128; components beyond the stored words count as zero.
//
// Incremental range: a reader keeps the last row version it has seen (0 at
// first), reads "Sequence BETWEEN RowVersionRangeStart(last) AND mark" with the
// mark from GetDatabaseTimestamp on the same connection, and keeps the mark as
// its new last. Bounded read: a reader reads a mark first, then stops at the
// first row whose row version IsRowVersionAboveMark and starts again.

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>

class ODBCParameterBinder;
class ODBCParameters;

inline constexpr std::size_t kRowVersionBytes = 8;
inline constexpr std::size_t kManyVersionColumnComponents = 128;
inline constexpr std::size_t kManyVersionColumnBytes = 512;

// Sets all 128 components to 0, then component i to the big-endian word at
// bytes 4i to 4i+3 for every whole word of the count (a trailing partial word
// is ignored; at most 128 words are read). Returns the array.
std::uint32_t* DecodeManyVersionColumn(std::uint32_t (&components)[kManyVersionColumnComponents],
                                       const unsigned char* bytes, std::size_t byteCount);

// Writes the significant components (TrimManyVersion) big-endian into the
// buffer and sets the count to four bytes per component: an all-zero version
// writes nothing and gives 0. The count is set to 0 before anything else. More
// than 128 significant components throw DataOverflow (the column cannot hold
// them).
void EncodeManyVersionColumn(const std::uint32_t* begin, const std::uint32_t* end,
                             unsigned char (&buffer)[kManyVersionColumnBytes], SQLLEN& byteCount);

// The lower bound of an incremental read: last + 1, or 0 when last is 0.
constexpr std::uint64_t RowVersionRangeStart(std::uint64_t last) { return last == 0 ? 0 : last + 1; }

// Whether a row read in a bounded read lies beyond the mark (a row equal to
// the mark is used).
constexpr bool IsRowVersionAboveMark(std::uint64_t rowVersion, std::uint64_t mark) { return rowVersion > mark; }

// Adds the bounds of an incremental range as the next two parameters (C type
// unsigned 64-bit, SQL type BIGINT).
void BindRowVersionRange(ODBCParameters& parameters, std::uint64_t lower, std::uint64_t upper);
