#pragma once
// Paths and file names: the current directory, joining a configured text to
// a base folder, and the test of a single file name.

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Files/FileLocation.h"

// The process's current directory; the empty location when it cannot be read.
FileLocation CurrentDirectoryLocation();

// A configured path: a text that is already rooted is taken as it is (one that
// holds ":", as a drive-letter path does, or one that begins with "/");
// any other text is joined to the base as base + "\" + text, untrimmed.
FileLocation MakeLocation(const char* text, const FileLocation& base);

// True for a usable single file name: not empty, not beginning with ".", and
// without control characters (0 to 31), DEL, bytes from 128 up, or any of
// " / : < > \ | . Blanks, "*" and "?" are allowed.
bool IsValidFileName(ConstData name);
