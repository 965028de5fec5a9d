#pragma once
// The paths of a site's verified files as addresses name them: the folder
// in which the server holds a site's files (the session's data folder,
// "Sites", the site's name) is read only below itself, never outside it,
// also through a link.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Files/FileLocation.h"

// The segments of a path as an address carries them, percent-decoded;
// false when one is no file's name ("", "." and "..", or one holding a
// separator or a NUL once decoded).
bool DecodedSegments(std::string_view path, std::vector<std::string>& segments);

// A relative address as a document of the folder (its decoded segments)
// writes it, with dot segments and escapes, read against that folder: the
// decoded segments of the file it names; none when it would leave the
// site's folder or names no file's path. A query or a place after the path
// names no other file.
std::optional<std::vector<std::string>> ResolveSiteAddress(std::vector<std::string> folder, std::string_view address);

// The segments joined by "/": how the site's files are told apart.
std::string JoinedSegments(const std::vector<std::string>& segments);

// The regular file of the segments inside the folder; none when it is not
// there or would be outside it.
std::optional<FileLocation> SiteFile(const FileLocation& folder, const std::vector<std::string>& segments);

// The file's bytes, when it holds at most largest of them.
std::optional<std::string> ReadAtMost(const FileLocation& file, std::size_t largest);

// The ending of a file's name, in lower case ("" without one).
std::string EndingOf(std::string_view leaf);

// A text that changes whenever a file of the folder (below it too) comes,
// goes or changes its size or time: the version of what a reader of the
// site's files gives. "" when the folder cannot be read.
std::string SiteFilesVersion(const FileLocation& siteFolder);
