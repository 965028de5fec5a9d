#pragma once
// A site's files as its Patchels' descriptions and its custom reports name
// them by relative addresses. The server holds each site's verified files in
// the site's folder of its database's session; a description's base address
// is the folder "/PatchelFiles/<Patchel identifier>/" (kPatchelFilesSegment),
// a site report's "/PatchelFiles/<site>/reports/<number>/", which the
// server's dispatch hands to the page "PatchelFile" with the rest of the
// path in "PatchelFilePath". The page gives a file only to a login that may
// see the Patchel (as the description page does) or the report (as the
// custom report page does), and only a file of that content or, to a login
// that sees every Patchel of the site, any file of the site
// (SiteFileRights.h):
//
// - a picture, a style sheet or a font as it is, under a policy that runs
//   nothing (its sandbox has no scripts) and with no guessing of its type;
// - an HTML page of the site as a description is shown: sanitized, in a
//   sandboxed frame of a page (its links and pictures relative to its own
//   folder);
// - any other file as a download.
//
// The frame of a description makes its requests without the viewer's
// login (no cookie goes with a sandboxed frame's requests), so its relative
// pictures and style sheets come inside the description as data: addresses
// (SitePictureReader), each at most kLargestEmbeddedSiteFile, all at most
// kLargestEmbeddedSiteFiles; a larger one is left out. A link the user
// clicks opens in the whole window, with the login.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Sharewell/Files/FileLocation.h"
#include "WebReports/Web/Html/ForeignHtml.h"

struct PageContext;

inline constexpr std::size_t kLargestEmbeddedSiteFile = 1024 * 1024;
inline constexpr std::size_t kLargestEmbeddedSiteFiles = 8 * 1024 * 1024;
// A site's HTML page larger than this is given as a download.
inline constexpr std::size_t kLargestSitePageShown = 8 * 1024 * 1024;
// The segment of a site report's files after the site's name.
inline constexpr char kSiteReportFilesSegment[] = "reports";

void ServePatchelFile(PageContext& context);

// The address of the folder of a Patchel's site files, ending in "/": the
// base address of its description (and of the site's pages shown from it).
std::string PatchelFilesAddress(const std::string& hostURL, const std::string& siteDisplayName,
                                std::uint32_t patchelNumber);

// Reads the pictures, style sheets and fonts that a document of the site's
// folder (in its subfolder, "" for the folder itself) names by relative
// addresses, as data: addresses, a style sheet with the files its url()s
// name inside it; a file that is not there, not of those kinds, outside the
// folder or beyond the bounds gives "".
ForeignFileReader SitePictureReader(const FileLocation& siteFolder, const std::string& subfolder);
