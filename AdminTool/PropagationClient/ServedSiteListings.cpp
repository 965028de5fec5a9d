/*
 * Fetches up to two listings of one site and reduces each to its versions and the highest object
 * number in its file names. The gather URL is asked first, then the root server's mirror; each
 * reply goes to a temporary file and counts only if it loads as a file list under the signature
 * policy. An unusable answer costs just that listing, while no answer ends the round. Each request
 * that yields no listing adds one reason to skipped.
 */
#include "AdminTool/PropagationClient/ServedSiteListingsInternal.h"

#include <algorithm>
#include <optional>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Trust/STDFileList.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLResolution.h"
#include "Windows/GetPost/GetPost.h"

namespace {

// As an agent asks: the root server answers a request it cannot serve with
// status 404 rather than a page of status 200.
constexpr char kListingHeaders[] =
    "User-Agent: Vantrel Viravoziri Client\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n";

// The digits of the base only, within 32 bits; nullopt otherwise.
std::optional<std::uint32_t> Number(std::string_view text, int base) {
    // Ten characters hold the largest 32-bit decimal, 4294967295, and leading zeros count towards
    // them; the check in the loop catches ten-digit values beyond it.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Reads one listing; an explanation of why it was left out otherwise, and
// whether the server answered at all.
std::optional<ServedSiteListing> ReadListing(const std::string& url, const PKCS7SignaturePolicy& policy,
                                             int timeoutSeconds, std::string& reason, bool& answered) {
    const TemporaryFile body;
    GetPostConnectionSettings settings;
    GetStopFunctor never;
    int status = 0;
    const int result = HTTPGetCapturingHeader(url.c_str(), body.GetLocation().GetSystemPath().c_str(), nullptr, nullptr,
                                              0, &status, kListingHeaders, timeoutSeconds, never, settings);
    // Set before any early return: a 404 or a list that fails to load still counts as an answer,
    // and the caller decides by this flag whether to go on.
    answered = result == 0;
    if (result != 0) {
        reason = url + ": no answer (GetPost result " + std::to_string(result) + ")";
        return std::nullopt;
    }
    if (status != 200) {
        reason = url + ": status " + std::to_string(status);
        return std::nullopt;
    }
    STDFileList list(FileListEntries::AllFiles);
    try {
        // The listing is filled only after this has returned, so nothing from a list that failed
        // to load gets out.
        LoadFileList(body.GetLocation(), 0, list, &policy);
    } catch (...) {
        reason = url + ": " + DescribeCurrentException();
        return std::nullopt;
    }
    ServedSiteListing listing;
    listing.source = url;
    listing.version = list.GetVersion();
    listing.sourceVersions = list.GetManyVersion();
    // Names without an object number give 0 and so leave the maximum unchanged.
    for (const STDFileListEntry& entry : list.GetEntries())
        listing.highestObjectID = std::max(listing.highestObjectID, ExportedObjectID(entry.name));
    return listing;
}

}  // namespace

// The number stands between the last blank and ".pxf". "Some Task 123.pxf" gives 123; "Some Task
// 0A-12.pxf" gives 10 << 24 | 12, that is 167772172. A name of another form gives 0, which
// therefore means "no number".
std::uint32_t ExportedObjectID(std::string_view fileName) {
    constexpr std::string_view kExtension = ".pxf";
    if (fileName.size() <= kExtension.size() || !fileName.ends_with(kExtension)) return 0;
    std::string_view stem = fileName.substr(0, fileName.size() - kExtension.size());
    const std::size_t blank = stem.rfind(' ');
    if (blank == std::string_view::npos) return 0;
    const std::string_view id = stem.substr(blank + 1);
    const std::size_t dash = id.find('-');
    if (dash == std::string_view::npos) return Number(id, 10).value_or(0);
    const std::optional<std::uint32_t> server = Number(id.substr(0, dash), 16);
    const std::optional<std::uint32_t> counter = Number(id.substr(dash + 1), 10);
    // The limits keep the two halves apart: 8 bits before the dash and 24 after it, so the shift
    // loses nothing and the counter cannot spill into the upper byte.
    if (!server || !counter || *server > 0xFFu || *counter > 0xFFFFFFu) return 0;
    return *server << 24 | *counter;
}

std::vector<ServedSiteListing> ReadServedSiteListings(const std::string& serverURL, const std::string& gatherURL,
                                                      const PKCS7SignaturePolicy& policy,
                                                      std::vector<std::string>& skipped, int timeoutSeconds,
                                                      bool* unanswered) {
    URLBuilder mirror;
    mirror.AppendPath(ConstData("/cgi-bin/vivazododuvo/VNTGatherMirror.exe"));
    mirror.AddQueryParameter(ConstData("url"), ConstData(gatherURL));
    std::vector<ServedSiteListing> listings;
    for (const std::string& url :
         {gatherURL + "?listing", ResolveURL(ConstData(mirror.TakeText()), ConstData(serverURL))}) {
        std::string reason;
        bool answered = false;
        if (std::optional<ServedSiteListing> listing = ReadListing(url, policy, timeoutSeconds, reason, answered)) {
            listings.push_back(std::move(*listing));
            continue;
        }
        skipped.push_back(reason);
        if (answered) continue;
        // This is the one place that writes the flag, and it writes true, so the caller has to
        // initialise it to false.
        if (unanswered) *unanswered = true;
        break;
    }
    return listings;
}
