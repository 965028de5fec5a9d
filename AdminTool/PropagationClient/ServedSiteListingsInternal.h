#pragma once
// The parts of ServedSiteListings that only its own file and its tests use; not for
// other production code.

#include <string_view>

#include "AdminTool/PropagationClient/ServedSiteListings.h"

// The object identifier a site file's name carries, as the propagation's
// export names them ("Action 36.pxf", "Group 01-7.pxf" for server 1's
// identifier 7); 0 for a name that carries none.
std::uint32_t ExportedObjectID(std::string_view fileName);
