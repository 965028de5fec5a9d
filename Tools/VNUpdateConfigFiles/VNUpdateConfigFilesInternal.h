#pragma once
// The parts of VNUpdateConfigFiles that only its own file and its tests use;
// not for other production code.

#include "Tools/VNUpdateConfigFiles/VNUpdateConfigFiles.h"

// Rewrites one record (folder + "/" + name); false when it is not one, and
// then the file is unchanged. The new content is written under a temporary
// name and renamed over the file.
bool RewriteSiteRecord(const std::string& folder, const std::string& name, const std::string& prefix);
