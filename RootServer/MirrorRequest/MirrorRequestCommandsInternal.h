#pragma once
// The parts of MirrorRequestCommands that only its own file and its tests use; not for
// other production code.

#include "RootServer/MirrorRequest/MirrorRequestCommands.h"

// The id parameter of the URL's query (the last "id", case ignored).
std::uint32_t GetActionIdParameter(const std::string& url);
