#pragma once
// The parts of FileKind that only its own file and its tests use; not for
// other production code.

#include "Windows/System/FileKind.h"

// The kind of a file from its extension: the text from the last "." after the
// last "\" or "/" (none when there is no such "."), looked up without regard
// to ASCII case. A name without an extension has kind 8 (the first row with
// the empty extension); an extension no row holds has kUnknownFileKind.
int GetFileKind(std::string_view path);

// The extension of a kind: that of the first row with the kind ("" for the
// kinds 8, 9 and 10); null for a kind the table does not hold.
const char* GetFileKindExtension(int kind);
