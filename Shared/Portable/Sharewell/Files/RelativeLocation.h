#pragma once
// Resolving a relative path against a base location, without ever leaving
// the base.

#include "Sharewell/Files/FileLocation.h"

// The relative path's segments (separated by "\" or "/") joined onto the base
// with "\": empty and "." segments are dropped, each ".." cancels the nearest
// preceding segment of the relative path, and a ".." with none before it is
// dropped, so the result never climbs above the base.
FileLocation ResolveRelativeLocation(const FileLocation& base, const char* relativePath);

// Whether the location lies inside the folder (or is the folder) once every
// symbolic link of it is followed: the real path of its deepest part that
// exists, with the parts that do not exist yet added, lies within the
// folder's real path. A link that leads out, or one that leads nowhere, is
// outside. A folder that does not exist holds nothing but what its text does.
bool LiesInsideFolder(const FileLocation& folder, const FileLocation& location);

// ResolveRelativeLocation, then FilePermissionError (5) when the result does
// not lie inside the base (LiesInsideFolder): a name given from outside can
// neither climb out of the folder nor follow a link out of it.
FileLocation ResolveInsideFolder(const FileLocation& base, const char* relativePath);
