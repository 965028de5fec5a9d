#pragma once
// The parts of ErrnoMapping that only its own file and its tests use; not for
// other production code.

#include "Sharewell/SystemError/ErrnoMapping.h"

namespace WindowsPlatform {

// The same for a failure at a file-system path (with "/" separators): ENOENT
// gives 3 when the folder that should hold the path is missing, and EEXIST
// gives 183 when a directory stands at the path.
std::uint32_t Win32CodeFromErrnoAtPath(int errnoValue, const char* systemPath) noexcept;

}  // namespace WindowsPlatform
