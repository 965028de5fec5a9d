/*
 * Passes a site's configuration file through a line pipeline into name and value pairs, then
 * copies the known names into the propagation message. Unknown names are skipped, and a numeric
 * limit the file does not mention keeps the value the message already had. The caller must have
 * set message.siteFolderName first.
 */
#include "RootServer/PropServer/SiteConfiguration.h"

#include "RootServer/Background/NameEqualsValueLines.h"
#include "RootServer/Files/FileNames.h"
#include "RootServer/PropServer/PropagationMessage.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Pipeline/LineMaker.h"

void LoadSiteConfiguration(const FileLocation& path, const FileLocation& configDirectory,
                           const FileLocation& baseSiteArchivePath, PropagationMessage& message) {
    if (!FileItem::FileItemAt(path).IsFound()) {
        throw ExceptionPL("Configuration file " + path.str() + " not found; unable to load site configuration info.");
    }
    NameValuePairs pairs;
    NameEqualsValueLineReceiver lines(pairs);
    LineMaker maker(lines);
    SendFileToReceiver(path, maker);

    bool gatherLocationSeen = false;
    bool sitePathSeen = false;
    for (const auto& [name, value] : pairs) {
        const ConstData key(name);
        if (EqualsIgnoringCase(key, "GatherLocation")) {
            message.gatherLocation = value;
            gatherLocationSeen = true;
        } else if (EqualsIgnoringCase(key, "NumDaysToDiff")) {
            message.daysToDiff = ParseUInt32Numeral(ConstData(value));
        } else if (EqualsIgnoringCase(key, "MaxVersionsToDiff")) {
            message.versionsToDiff = ParseUInt32Numeral(ConstData(value));
        } else if (EqualsIgnoringCase(key, "MaxArchiveSites")) {
            message.archiveLimit = ParseUInt32Numeral(ConstData(value));
        } else if (EqualsIgnoringCase(key, "CommitScriptPath")) {
            // A relative script path is resolved against the configuration directory, whereas
            // SitePath below is taken exactly as written.
            message.commitScriptPath = MakeLocation(value.c_str(), configDirectory);
        } else if (EqualsIgnoringCase(key, "SitePath")) {
            message.siteDirectory = FileLocation(value);
            sitePathSeen = true;
        }
    }
    // Decided after the loop because SitePath may stand on any line. With the folder name
    // "opsite7" the default is the directory "opsite7" below the base path.
    if (!sitePathSeen) {
        message.siteDirectory = FileLocation::FileLocationJoin(baseSiteArchivePath, message.siteFolderName.c_str());
    }
    // The flag records that the name was present, not that its value holds any text.
    if (!gatherLocationSeen) {
        throw ExceptionPL("Configuration file " + path.str() + " is incomplete: gather location not specified.");
    }
}
