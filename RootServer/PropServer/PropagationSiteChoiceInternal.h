#pragma once
// The parts of PropagationSiteChoice that only its own file and its tests use; not for
// other production code.

#include "RootServer/PropServer/PropagationSiteChoice.h"

// The last segment of a URL's path, parameters included ("" when the path
// ends with "/").
std::string LastURLSegment(ConstData url);
// The URL with its last path segment replaced by the name (query dropped).
std::string ReplaceLastURLSegment(ConstData url, ConstData name);
