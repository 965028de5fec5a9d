#pragma once
// The directories of site files under a session's sites directory: a
// refresh writes each site's files into "name__n" (with its list of written
// files "name__n.dat" beside it); the verified files go to "name".

#include <string>

#include "Sharewell/Files/FileLocation.h"

// Deletes, in the sites directory, every subdirectory and every ".dat" file
// (judged by its name without ".dat") whose name splits into the same name
// part (ASCII case ignored) and a lower number than the given directory
// name. A name ending in "__0" does nothing; names without "__" are never
// touched. Answers whether anything was deleted.
bool DeleteOlderSiteCopies(const FileLocation& sitesDirectory, const std::string& siteDirectoryName);
