#pragma once
// The parts of PatchelDescriptionPage that only its own file and its tests use;
// not for other production code.

#include <cstdint>
#include <string>

#include "WebReports/Pages/RelevancePages/PatchelDescriptionPage.h"

// The base address of a site's description links: the host URL for the
// action site, else the folder of the Patchel's site files
// (PatchelFilesAddress); always ending in "/".
std::string MakeSiteBaseAddress(const std::string& hostURL, bool actionSite, const std::string& siteDisplayName,
                                std::uint32_t patchelNumber);

// The HTML without the anchors that point at MIME parts ("cid:" links): such
// an opening tag is dropped, and so are the "</a>" tags right after it.
std::string StripCidLinks(const std::string& html);
