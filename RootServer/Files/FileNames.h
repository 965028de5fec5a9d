#pragma once
// Paths and file names: the current directory, joining a configured text to
// a base folder, and the test of a single file name.

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Files/FileLocation.h"

// A configured path: a text that is already rooted is taken as it is (one that
// holds ":", as a drive-letter path does, or one that begins with "/");
// any other text is joined to the base as base + "\" + text, untrimmed.
FileLocation MakeLocation(const char* text, const FileLocation& base);
