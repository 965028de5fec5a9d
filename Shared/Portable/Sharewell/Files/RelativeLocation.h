#pragma once
// Resolving a relative path against a base location, without ever leaving
// the base.

#include "Sharewell/Files/FileLocation.h"

// The relative path's segments (separated by "\" or "/") joined onto the base
// with "\": empty and "." segments are dropped, each ".." cancels the nearest
// preceding segment of the relative path, and a ".." with none before it is
// dropped, so the result never climbs above the base.
FileLocation ResolveRelativeLocation(const FileLocation& base, const char* relativePath);
