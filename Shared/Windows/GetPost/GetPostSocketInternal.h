#pragma once
// The parts of GetPostSocket that only its own file and its tests use; not for
// other production code.

#include "Windows/GetPost/GetPostSocket.h"

void SetHostResolverForTesting(HostResolverForTesting resolver);
