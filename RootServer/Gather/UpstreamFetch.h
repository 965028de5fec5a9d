#pragma once
// Fetching a site's signed listing and its files from upstream (the site's
// gather location, a parent relay or another root server) with the program's
// HTTP client. The listing request carries the directory headers and reads
// the URLs of the reply's full sites, diffs and many-directory lists; every
// download is written under a temporary name beside its target and renamed
// only when a whole 200 reply arrived (all the bytes its length announced),
// so a broken transfer never leaves a partial file under the target's name. Each transfer of a gather is
// bounded: its body by the size the signed listing allows it, its time by
// the gather's deadline; past either it stops and nothing of it is kept.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "Sharewell/Files/FileLocation.h"
#include "Windows/GetPost/DirectoryRequest.h"

// The outcome of one transfer.
struct UpstreamFetchResult {
    bool succeeded = false;
    // The gather service is stopping.
    bool cancelled = false;
    int httpStatus = 0;
    // Why it failed: "http failure code <status>" for a reply other than 200,
    // else the client's text.
    std::string errorText;
    // The reply's Content-Length (0 when missing or not positive).
    std::int64_t contentLength = 0;
    // The body was larger than the transfer's limit (it announced so, or
    // went past it): the transfer stopped there and nothing was kept.
    bool tooLarge = false;
    // The gather's deadline passed: the transfer stopped there and nothing
    // was kept.
    bool timedOut = false;
    // The connection ended before the body had the length it announced:
    // nothing was kept.
    bool cutShort = false;
};

// The moment by which every transfer of one gather ends, and the setting's
// seconds it was made from (for the message).
struct GatherDeadline {
    std::chrono::steady_clock::time_point at;
    std::uint32_t seconds = 0;
};

// The deadline of a gather that starts now (Download_GatherTimeLimitSeconds).
GatherDeadline MakeGatherDeadline();

// What one transfer may take: at most so many body bytes (none: no bound),
// and time until the deadline (none: only the inactivity time-out of each
// wait for data).
struct TransferBounds {
    std::optional<std::uint64_t> sizeLimit;
    std::optional<GatherDeadline> deadline;
};

struct DirectoryListingFetch {
    UpstreamFetchResult result;
    // A 200 reply without a positive Content-Length: nothing newer upstream.
    bool noContent = false;
    std::string localAddressURL;
    std::string fullSiteURL;
    std::string diffSiteURL;
    std::string manyDirListURL;
    std::string allDiffsURL;
    std::string singleFullSiteURL;
};

// Fetches the signed listing of a site (the request URL with a cache-buster
// query) into the destination, with the client's site version (-1: none)
// and the deployment serial number (0: none). A listing larger than
// Download_ListingLimitMB is refused (tooLarge, and a line in the gather log)
// as soon as its length or its bytes go past the limit; the transfer ends
// by the gather's deadline.
DirectoryListingFetch FetchDirectoryListing(const std::string& requestURL, std::int32_t clientSiteVersion,
                                            const FileLocation& destination, std::uint32_t deploymentSerialNumber,
                                            const GatherDeadline& deadline);

// Downloads a file within the bounds; through the local address (which then
// replaces all but the URL's last path segment) when that is not empty.
UpstreamFetchResult DownloadFile(const std::string& url, const FileLocation& destination,
                                 const std::string& localAddress, const TransferBounds& bounds);

// Ends the gather when the transfer stopped for it: GatherCancelled when
// the service is stopping, GatherTimeLimitReached at the gather's deadline;
// returns otherwise.
void ThrowIfGatherStopped(const UpstreamFetchResult& result);
