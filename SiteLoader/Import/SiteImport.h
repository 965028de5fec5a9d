#pragma once
// Writing one gathered site version into the database under its own
// decorated name ("<site>__<version>"): what an earlier attempt left is
// cleared, the site's base objects, its file list and each of its files are
// stored as site objects, each Patchel digest (".pxf") is handed to the
// digest reader, and only then does the catalogue name the new version. A
// stopped or failed import leaves the catalogue on the older version, so the
// next pass imports again from a clean start.

#include <cstdint>
#include <functional>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Files/FileLocation.h"

// Reads one digest file of the data folder into the database under the
// decorated site name.
using SiteDigestReader = std::function<void(DatabaseConnection& connection, const FileLocation& digestFile,
                                            const std::string& fileName, const std::string& decoratedSiteName)>;

// Imports the current folder of the site below the gather folder as the
// version. UserCancelled once isStopRequested says so (checked before each
// file); database and file errors and the digest reader's pass through.
void ImportSiteVersion(DatabaseConnection& connection, SiteID siteID, const std::string& siteName,
                       std::uint32_t version, const FileLocation& gatherFolder,
                       const std::function<bool()>& isStopRequested, const SiteDigestReader& readDigest);
