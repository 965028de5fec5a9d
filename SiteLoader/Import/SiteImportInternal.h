#pragma once
// The parts of SiteImport that only its own file and its tests use; not for
// other production code.

#include "SiteLoader/Import/SiteImport.h"

// True for a Patchel digest file: the extension ".pxf" in any letter case.
bool IsPatchelDigestFileName(const std::string& fileName);
