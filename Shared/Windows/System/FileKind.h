#pragma once
// File kinds by extension: the process-wide table that tells the loader and
// the web pages what a file is.

#include <string_view>

// The kind of a file no table row names.
inline constexpr int kUnknownFileKind = 11;
