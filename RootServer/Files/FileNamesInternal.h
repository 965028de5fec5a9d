#pragma once
// The parts of FileNames that only its own file and its tests use; not for
// other production code.

#include "RootServer/Files/FileNames.h"

// The process's current directory; the empty location when it cannot be read.
FileLocation CurrentDirectoryLocation();

// True for a usable single file name: not empty, not beginning with ".", and
// without control characters (0 to 31), DEL, bytes from 128 up, or any of
// " / : < > \ | . Blanks, "*" and "?" are allowed.
bool IsValidFileName(ConstData name);
