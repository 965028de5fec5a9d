#pragma once
// The record stream of file sets and bundles: whole directories of site
// files, or the changed files of a version as difference records, in one
// (usually compressed) file. Both the root server, which writes and applies
// them, and the site loader, which applies them, read records through here.
//
//   member   "_"  n (1 byte, 1-255)  name (n bytes)  t (1 byte, 1-255)
//            time text (t bytes)  size (4 bytes, least significant first)
//            data (size bytes)
//   end      "_"  0
//
// The name is a plain file name. Bundles written by the archive writer
// count a terminating zero byte in n; directory file sets do not; readers
// take the name up to its first zero byte, so both read alike. A name that
// begins with "__dif_" carries difference data for the file named by the
// rest; any other member carries a whole file.

#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"

// The prefix of a difference member's name.
inline constexpr char kDifferenceMemberPrefix[] = "__dif_";

struct FileSetRecordHeader {
    std::string name;      // up to the first zero byte
    std::string timeText;  // the last-write time as a zoned time text
    std::uint32_t size = 0;
};

// Reads one record's header; false at the end record (its two bytes read).
// FormatError for a marker other than "_" or a time length of 0; the input's
// end-of-data error when it stops inside a header. The caller reads or skips
// the size bytes of data before the next call.
bool ReadFileSetRecordHeader(DataReader& input, FileSetRecordHeader& header);

// Reads and drops count bytes of the input.
void SkipFileSetData(DataReader& input, std::uint64_t count);

// Writes one member's header. With terminatingZero the name is followed by a
// zero byte that its length counts. The caller checks the lengths: a name of
// 0 or more than 255 bytes (254 with the zero byte), or a time text of 0 or
// more than 255 bytes, raises DataOverflow here.
void WriteFileSetRecordHeader(DataReceiver& output, ConstData name, ConstData timeText, std::uint32_t size,
                              bool terminatingZero);

// Writes the end record.
void WriteFileSetEnd(DataReceiver& output);

// True when the name begins with "__dif_"; the rest is the file's name.
bool IsDifferenceMemberName(ConstData name);
