#pragma once

#include <string>

// The absolute path of the running program (/proc/self/exe). Throws
// ServiceControlError when it cannot be read.
std::string RunningExecutablePath();
