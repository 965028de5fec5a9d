#pragma once
// The loader's own statements around an import: clearing what an earlier,
// unfinished import left under a site version's name, and recording the
// site's new version once every row is written.

#include <cstdint>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/StoreIdentities.h"

// Deletes the BLOBFIELDS, EXTERNAL_OBJECT_DEFS and VERSIONS rows of the
// decorated site name in one transaction (rolled back on failure).
void ClearSiteContent(DatabaseConnection& connection, const std::string& decoratedSiteName);

// Makes the site's name in the catalogue "<name>__<version>".
void UpdateSiteVersion(DatabaseConnection& connection, SiteID siteID, std::uint32_t version);
