/*
 * Runs HTTP transfers for a gather and keeps a reply only when it arrived whole and within its
 * bounds. The listing fetch and the file download each build a header handler, apply the throttle
 * settings to it and hand over to one shared transfer routine. That routine reports stops,
 * refusals and broken replies in its result, so callers must look at the result before using the
 * file. A separate check turns a stop or a passed deadline into the exception that ends the
 * gather. One deadline, made at the start, can bound any number of transfers.
 */
#include "RootServer/Gather/UpstreamFetch.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherServiceControl.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/GatheredFileBounds.h"
#include "RootServer/MirrorRequest/DownloadMirrorSettings.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/URL/URLInfo.h"
#include "Windows/GetPost/GetPost.h"

namespace {

constexpr const char* kUserAgentName = "Vantrel VNTGather";

void ApplyThrottleSettings(HeaderHandler& handler) {
    // The handler's fields are signed. A setting of 3000000000 becomes 2147483647 here, where a
    // plain cast would turn it negative.
    const auto clamp = [](std::uint32_t value) { return static_cast<int>(std::min<std::uint32_t>(value, 0x7FFFFFFF)); };
    handler.downloadBytesPerSecond = clamp(DownloadMirrorSettings::LimitBytesPerSecond());
    handler.throttleGroup = Stringy(DownloadMirrorSettings::ThrottleGroup());
    handler.dynamicEnabled = DownloadMirrorSettings::DynamicThrottleEnabled();
    handler.dynamicMaxBytesPerSecond = clamp(DownloadMirrorSettings::DynamicThrottleMax());
    handler.dynamicMinBytesPerSecond = clamp(DownloadMirrorSettings::DynamicThrottleMin());
    handler.dynamicPercentage = clamp(DownloadMirrorSettings::DynamicThrottlePercentage());
}

// Caps the inactivity time-out at one day: 100000 becomes 86400, while smaller values, 0 included,
// pass unchanged.
int TransferTimeoutSeconds() {
    const std::uint32_t seconds = DownloadMirrorSettings::InactivityTimeout();
    return static_cast<int>(std::min<std::uint32_t>(seconds, 86400));
}

// False without a deadline. The steady clock keeps changes of the system time from moving the
// limit.
bool DeadlinePassed(const TransferBounds& bounds) {
    return bounds.deadline && std::chrono::steady_clock::now() >= bounds.deadline->at;
}

// Reads the deadline without testing for one, so call it only after DeadlinePassed returned true.
std::string DeadlineText(const TransferBounds& bounds, const std::string& url) {
    return "Transfer stopped at the gather's time limit, _VNTGather_Download_GatherTimeLimitSeconds (" +
           std::to_string(bounds.deadline->seconds) + " s): " + url;
}

// One GET into a temporary file beside the destination, renamed over it when
// a whole 200 reply arrived. A body larger than the size limit is cut off as
// soon as it announces or reaches more (nothing past the limit is written),
// and the transfer stops at the deadline.
UpstreamFetchResult Transfer(const std::string& url, const FileLocation& destination, HeaderHandler& handler,
                             const TransferBounds& bounds) {
    UpstreamFetchResult result;
    // Checked before the disk or the network is touched, so a gather already past its limit sends
    // no further request.
    if (DeadlinePassed(bounds)) {
        result.timedOut = true;
        result.errorText = DeadlineText(bounds, url);
        return result;
    }
    // The error is dropped because a folder that could not be made shows up below, when the file
    // cannot be written.
    std::error_code ignored;
    std::filesystem::create_directories(destination.GetDirectory().GetSystemPath(), ignored);
    FileLocation temporary;
    try {
        // Staying in the destination's folder keeps the final move on one volume.
        temporary = UniqueFileNameIn(destination.GetDirectory());
    } catch (const std::exception& failure) {
        result.errorText = failure.what();
        return result;
    }
    // The limit is unsigned and the client's bound signed, so the clamp also stops a huge limit
    // from turning negative.
    GetPostConnectionSettings settings;
    // The client's bound of 0 is none: a body allowed no byte is given one,
    // and the measure below refuses it.
    if (bounds.sizeLimit)
        settings.maximumResponseBytes = static_cast<std::int64_t>(
            std::clamp<std::uint64_t>(*bounds.sizeLimit, 1, std::numeric_limits<std::int64_t>::max()));
    // Both reasons end the client with the same code, so the branches below test the conditions
    // again to tell them apart.
    GetStopAdapter stop([&] { return IsGatherStopRequested() || DeadlinePassed(bounds); });
    int status = 0;
    const int code = HTTPGet(url.c_str(), settings, temporary.GetSystemPath().c_str(), &handler, &status,
                             TransferTimeoutSeconds(), {}, {}, stop);
    result.httpStatus = status;
    // An unknown length is stored as 0, which turns off the cut-short test and makes a successful
    // listing fetch count as having no content.
    result.contentLength = handler.IsLengthUnknown() ? 0 : handler.GetContentLength();
    if (code == kGetPostTooLong) result.tooLarge = true;
    std::uintmax_t written = 0;
    if (code == kGetPostOK) {
        written = std::filesystem::file_size(temporary.GetSystemPath(), ignored);
        // On an error file_size returns the largest possible value, which would pass for an
        // oversized body. With 0, a reply that announced a length counts as cut short instead.
        if (ignored) written = 0;
        // Catches what the raised bound let through: with a limit of 0 the client accepts one
        // byte, and 1 > 0 refuses it here.
        if (bounds.sizeLimit && written > *bounds.sizeLimit) result.tooLarge = true;
        // The client counts a close as the end of the body.
        if (status == 200 && result.contentLength > 0 && written < static_cast<std::uintmax_t>(result.contentLength))
            result.cutShort = true;
    }
    // The first matching branch names the outcome, so their order is a ranking: size, service
    // stop, deadline, short body, client error, HTTP status.
    if (result.tooLarge) {
        result.errorText =
            "The reply is larger than the limit of " + std::to_string(*bounds.sizeLimit) + " bytes (" + url + ")";
    } else if (IsGatherStopRequested()) {
        // Reached whatever the client returned: even a whole 200 reply is dropped once the service
        // is stopping.
        result.cancelled = true;
        result.errorText = "Gather cancelled by stop request.";
    } else if (code == kGetPostStopped && DeadlinePassed(bounds)) {
        // The deadline counts only when it stopped the client. A reply that finished just as time
        // ran out is still kept.
        result.timedOut = true;
        result.errorText = DeadlineText(bounds, url);
    } else if (code == kGetPostStopped) {
        // The client was stopped but neither condition holds any more; counting it as cancelled
        // still lets ThrowIfGatherStopped end the gather.
        result.cancelled = true;
        result.errorText = "Gather cancelled by stop request.";
    } else if (result.cutShort) {
        result.errorText = "The reply ended after " + std::to_string(written) + " of the " +
                           std::to_string(result.contentLength) + " bytes it announced (" + url + ")";
    } else if (code != kGetPostOK) {
        result.errorText = std::string(GetPostErrorText(code)) + " (" + url + ")";
    } else if (status != 200) {
        result.errorText = "http failure code " + std::to_string(status) + " (" + url + ")";
    } else {
        try {
            // The only path that returns with the file in place. A failed move falls through to
            // the removal below, with succeeded still false.
            MoveFileReplacing(temporary, destination);
            result.succeeded = true;
            return result;
        } catch (const std::exception& failure) {
            result.errorText = failure.what();
        }
    }
    // Shared by the failures after the request. The temporary file may never have been created, so
    // an error here means nothing.
    std::filesystem::remove(temporary.GetSystemPath(), ignored);
    return result;
}

}  // namespace

GatherDeadline MakeGatherDeadline() {
    const std::uint32_t seconds = GetGatherTimeLimitSeconds();
    return GatherDeadline{std::chrono::steady_clock::now() + std::chrono::seconds(seconds), seconds};
}

DirectoryListingFetch FetchDirectoryListing(const std::string& requestURL, std::int32_t clientSiteVersion,
                                            const FileLocation& destination, std::uint32_t deploymentSerialNumber,
                                            const GatherDeadline& deadline) {
    DirectoryHeaderHandler handler(kUserAgentName, "<reredurerezudave>", clientSiteVersion, true,
                                   deploymentSerialNumber);
    ApplyThrottleSettings(handler);
    const URLInfo info(ConstData(requestURL.data(), requestURL.size()));
    // A relay request already has its "?url=" query and gets "&"; a bare site URL gets "?".
    const std::string url = requestURL + (info.HasQuery() ? "&" : "?") + MakeCacheBusterQuery();
    try {
        // Done first so that after a failed fetch an earlier listing cannot be taken for the new
        // one.
        DeleteFileOrDirectoryIfPresent(destination);
    } catch (const FileIOError&) {
        // The fetch below writes over it or fails with its own error.
        GatherLogCurrentException("Unable to delete the old directory listing " + destination.GetSystemPath());
    }
    DirectoryListingFetch fetch;
    fetch.result = Transfer(url, destination, handler, TransferBounds{ListingBound(), deadline});
    // Replaces the general text with one that names the listing limit and the request URL without
    // its cache-buster.
    if (fetch.result.tooLarge) {
        fetch.result.errorText = "Directory listing refused: larger than " + ListingBoundText() + " from " + requestURL;
        GatherLogError(fetch.result.errorText);
    }
    fetch.noContent = fetch.result.succeeded && fetch.result.contentLength <= 0;
    // The reply's URLs are resolved against the URL actually requested, cache-buster included.
    // They are filled in after a failed transfer too, so test the result first.
    fetch.localAddressURL = ResolveReplyURL(handler.localAddressURL, url);
    fetch.fullSiteURL = ResolveReplyURL(handler.fullSiteURL, url);
    fetch.diffSiteURL = ResolveReplyURL(handler.diffSiteURL, url);
    fetch.manyDirListURL = ResolveReplyURL(handler.manyDirListURL, url);
    fetch.allDiffsURL = ResolveReplyURL(handler.allDiffsURL, url);
    fetch.singleFullSiteURL = ResolveReplyURL(handler.singleFullSiteURL, url);
    return fetch;
}

UpstreamFetchResult DownloadFile(const std::string& url, const FileLocation& destination,
                                 const std::string& localAddress, const TransferBounds& bounds) {
    HeaderHandler handler({}, kUserAgentName);
    ApplyThrottleSettings(handler);
    std::string target = url;
    // Nothing is put between the two parts, so the local address must end in "/": with
    // ".../opsite4_7/", a URL ending in "/abc/file1" becomes ".../opsite4_7/file1". A URL without
    // a slash is appended whole.
    if (!localAddress.empty()) {
        const std::size_t slash = url.rfind('/');
        target = localAddress + (slash == std::string::npos ? url : url.substr(slash + 1));
    }
    return Transfer(target, destination, handler, bounds);
}

// Other failures pass through silently, so the caller must still test succeeded afterwards.
void ThrowIfGatherStopped(const UpstreamFetchResult& result) {
    if (result.cancelled) throw GatherCancelled();
    if (result.timedOut) throw GatherTimeLimitReached(result.errorText);
}
