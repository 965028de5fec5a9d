#pragma once
// Bringing one site's folders up to date through the gather mirror: the
// signed list of the newest version, then a diff bundle from the version
// held, a full-site bundle when cheaper than single files, and single files
// for whatever is still missing or wrong; every changed file is verified
// against the list before the commit moves the version in.

#include <cstdint>
#include <string>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Threads/Interruptor.h"
#include "SiteLoader/Gather/GatheredFiles.h"

class GatherMirrorClient;
class MastheadItem;
class PKCS7SignaturePolicy;

// The folders and lists of one site below the gather folder.
struct SiteFolder {
    // BadFileNameError for a site name that cannot name a folder.
    SiteFolder(const FileLocation& gatherFolder, const std::string& siteName);
    // Creates the gather folder, the site folder and its two data folders.
    void Create() const;

    FileLocation gather, site, currentData, tempData, currentList, tempList;
};

// Downloads the newest list of the gather URL and, when its version differs
// from the one held, fills the temporary folder with it: true when a new
// version is ready there, false when the mirror offers the version held.
// The lists must pass the policy. GatheredFilesNotVerified when a changed
// file is still missing or wrong after every download; DownloadError, a
// signature failure, StopRequest and file errors pass through. The
// temporary state stays for the next attempt.
bool GatherNewVersion(GatherMirrorClient& client, const std::string& gatherURL, const PKCS7SignaturePolicy* policy,
                      const SiteFolder& folder, Interruptor& interruptor);

// Gathers the masthead's site into its folder below the gather folder and
// commits a new version; failures of the gather are logged to "critical".
// Returns the version of the current list afterwards (0: none).
std::uint32_t GatherSiteFiles(GatherMirrorClient& client, const MastheadItem& masthead,
                              const FileLocation& gatherFolder, Interruptor& interruptor);
