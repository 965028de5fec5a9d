#pragma once
// The parts of WholeFiles that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Files/WholeFiles.h"

StringPL ReadFileToText(const FileLocation& location);
