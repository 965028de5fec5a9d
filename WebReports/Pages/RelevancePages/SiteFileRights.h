#pragma once
// Which of a site's verified files a login may have (the page
// "PatchelFile", PatchelFilesPage.h). A file belongs to the contents of the
// site that name it: a Patchel's description and a site's custom report
// name files by relative addresses (links, pictures, style sheets,
// backgrounds, the url()s of their styles), and the site's pages and style
// sheets among those belong to the content with what they name in turn. A
// login may have a file of a content it may see (the Patchel, the report);
// any other file of the site (its file lists, its Patchels' own files, a
// file nothing names) only when it sees every Patchel of the site, as its
// filters decide.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "Sharewell/Files/FileLocation.h"

class WebReportsDataContext;

// The site's pages and style sheets followed for one content, at most, and
// the bytes read of them in all: what a content names beyond is not its.
inline constexpr std::size_t kMostSiteDocumentsFollowed = 64;
inline constexpr std::size_t kLargestSiteDocumentsFollowed = 16 * 1024 * 1024;

// The files (their decoded segments joined by "/") that a content of the
// site's folder names, with what the site's pages and style sheets among
// them name in turn.
std::set<std::string> SiteFilesNamedBy(const FileLocation& siteFolder, std::string_view html);

// Whether the login's visible Patchels of the database (its restriction and
// the request's filter) hold every Patchel of the site that the database's
// session holds.
bool SeesEveryPatchelOfSite(WebReportsDataContext& context, std::int32_t databaseID, std::int32_t siteID);
