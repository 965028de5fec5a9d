#pragma once
// Include comments ("<!--#include file="..."-->") in Patchel bodies: each is
// replaced by the named file of the Patchel's site folder. The description
// pages and the site loader both expand them.

#include <string>

#include "Sharewell/Files/FileLocation.h"

// Every include comment replaced by its file, searched again from the start
// after each replacement. Throws when a file is missing or unreadable, when a
// name leaves the site folder, and after 100 expansions or 16 MiB of text.
std::string ExpandIncludeFiles(const std::string& text, const FileLocation& siteFolder);
