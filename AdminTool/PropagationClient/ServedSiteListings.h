#pragma once
// What the root server already serves of a site: the newest version its
// propagation server committed (the site directory service at the site's
// gather URL) and the version its gather mirror gives agents
// (VNTGatherMirror.exe?url=). Both live outside the server database, so a
// database restored from a backup does not bring them back: they are the
// mark of what the deployment published after the backup.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Trust/ManyVersion.h"

class PKCS7SignaturePolicy;

struct ServedSiteListing {
    std::string source;  // the URL it was read from
    std::uint32_t version = 0;
    ManyVersion sourceVersions;         // its "Source-versions"
    std::uint32_t highestObjectID = 0;  // the greatest identifier its files name
};

// The seconds each request waits for the root server at a time.
inline constexpr int kServedSiteRequestTimeoutSeconds = 30;

// The listings of the site at the gather URL, the mirror's asked through the
// root server at serverURL, each read only when it verifies under the
// policy. One that is not there (a site not published yet, a mirror that has
// not gathered it), cannot be read within the time-out or does not verify is
// left out; `skipped` gets the reason of each. A request that got no answer
// at all ends the reading there, and sets `unanswered` when given: the next
// would wait as long.
std::vector<ServedSiteListing> ReadServedSiteListings(const std::string& serverURL, const std::string& gatherURL,
                                                      const PKCS7SignaturePolicy& policy,
                                                      std::vector<std::string>& skipped,
                                                      int timeoutSeconds = kServedSiteRequestTimeoutSeconds,
                                                      bool* unanswered = nullptr);
