#pragma once
// The page "PatchelDescription": the description of one Patchel (task,
// baseline, analysis) as a document of its own, its links resolved against
// the Patchel's site and its relevance instructions evaluated for the
// requesting user. A Patchel the user may not see gets only an error box.

#include <string>

struct PageContext;

void ServePatchelDescription(PageContext& context);

// The HTML without the anchors that point at MIME parts ("cid:" links): such
// an opening tag is dropped, and so are the "</a>" tags right after it.
std::string StripCidLinks(const std::string& html);

// The base address of a site's description links: the host URL for the
// action site, else host URL + "/" + sites path + "/" + the site's URL path;
// always ending in "/".
std::string MakeSiteBaseAddress(const std::string& hostURL, bool actionSite, const std::string& sitesWebPath,
                                const std::string& siteURLPath);
