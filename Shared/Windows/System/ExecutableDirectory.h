#pragma once
// The folder of the running program.

#include "Sharewell/Base/StringPL.h"

// The running program's path without its file name (and without the separator
// before it). GetExecutableDirectoryFailed when the path cannot be read.
StringPL GetExecutableDirectory();
