#pragma once
// The parts of RedirectPolicy that only its own file and its tests use; not
// for other production code.

#include "RootServer/UrlFetch/RedirectPolicy.h"

// IsPublicAddress without the look at the machine's own addresses.
bool IsInPublicRange(const sockaddr* address);
