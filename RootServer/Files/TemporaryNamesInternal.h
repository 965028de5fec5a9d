#pragma once
// The parts of TemporaryNames that only its own file and its tests use; not for
// other production code.

#include "RootServer/Files/TemporaryNames.h"

// Creates a new empty file in the system temporary directory ("." when that
// cannot be found) named from the prefix ("vantrel" when null) and sets out to
// its path; false, with out unchanged, when the file cannot be created.
bool MakeTempFileName(FileLocation& out, const char* prefix = nullptr);
