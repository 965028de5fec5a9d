#pragma once
// Base64 text the way actions, propagation packages and the database's
// certificate columns hold binary data: a line end, one line per 48 bytes
// (64 characters, the last line shorter and never padded with "="), and a
// final line end.

#include <cstddef>
#include <string>

#include "Sharewell/Base/ConstData.h"

inline constexpr std::size_t kBase64BytesPerLine = 48;

// The base64 text of the bytes (standard alphabet, no "=" padding), then
// "\r" when withCR is set, then "\n".
std::string EncodeBase64Line(ConstData bytes, bool withCR);

// "\n", the lines of the bytes, "\n".
std::string EncodeBase64Lines(ConstData bytes);
