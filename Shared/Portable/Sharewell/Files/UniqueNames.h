#pragma once
// Unique names for new files, in the style of the platform's temporary names:
// the prefix's first three characters, eight random hexadecimal digits and
// ".tmp" ("van0c3f19a2.tmp" for the prefix "vantrel").

#include <sys/types.h>

#include <string>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Files/FileLocation.h"

// A fresh candidate leaf name; the caller creates it exclusively and asks
// again when the name is taken.
std::string MakeUniqueLeafName(const char* prefix);

// Creates a new empty file with a unique name in the folder (the current
// directory for the empty location), open for writing; its location goes to
// `created`. File errors when the folder refuses; FileFoundError (80) when
// every name tried was taken.
DescriptorHandle CreateUniqueFile(const FileLocation& folder, const char* prefix, FileLocation& created,
                                  mode_t mode = 0600);

// Creates a new empty directory with a unique name in the folder.
FileLocation CreateUniqueDirectory(const FileLocation& folder, const char* prefix, mode_t mode = 0700);
