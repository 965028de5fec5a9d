#pragma once
// For tests: a session's content stores as the session wires them, a site
// store and a Patchel store over it with the session's visibility defaults
// and property index.

#include <cstdint>
#include <set>

#include "Store/Patchel/PatchelStore.h"

struct TestContentStores {
    TestContentStores(const FileLocation& schemaFolder, const FileLocation& dataDirectory)
        : patchels(sites, defaultVisibility, defaultHidden, schemaFolder, dataDirectory, propertyIndex) {}

    ActionSiteMastheadItem masthead;
    SiteIndex siteIndex;
    VNTSiteStore sites{masthead, siteIndex};
    std::uint8_t defaultVisibility = 1;
    std::set<SiteID> defaultHidden;
    RetrievedPropertyIndex propertyIndex;
    PatchelStore patchels;
};
