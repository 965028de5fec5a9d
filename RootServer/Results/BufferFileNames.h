#pragma once
// The names of buffer-directory files: a 64-bit file number written as 16
// upper-case hexadecimal digits; "_" in front while the file is being written.
// And the record layout of the report bundles: "PRFILE:", an 8-byte
// big-endian length, the content.

#include <cstdint>
#include <string>
#include <string_view>

#include "Sharewell/Base/ConstData.h"

inline constexpr char kPendingFilePrefix = '_';
inline constexpr std::string_view kBundleRecordTag = "PRFILE:";
inline constexpr std::size_t kBundleRecordHeadSize = 15;  // the tag and the length

// Exactly 16 upper-case hexadecimal digits, leading zeros kept.
std::string FormatFileNumber(std::uint64_t number);

// The value of the leading hexadecimal digits of a name (either case), modulo
// 2^64; 0 when it starts with anything else.
std::uint64_t ParseHexPrefix(std::string_view name);

// True for a name "_" followed by exactly 16 hexadecimal digits: a report
// file this program was writing.
bool IsPendingReportName(std::string_view name);

// The first 8 bytes as a big-endian unsigned value; ConstDataTooSmall when
// the range is shorter.
std::uint64_t ReadBigEndianLength(ConstData range);

// "PRFILE:" and the length, big-endian.
std::string MakeBundleRecordHead(std::uint64_t length);
