/*
 * Bounds a download that no usable hash can vouch for. SetBounds has to come before the transfer;
 * the size limit is then tested against the announced size and again as the body arrives, and the
 * end of the body demands status 200 or 206 and at least one byte. Each refusal sets refused_
 * before it throws.
 */
#include "RootServer/DownloadEngine/JobDownloadHandler.h"

#include <limits>
#include <string_view>

#include "RootServer/DownloadTransfer/DownloadErrors.h"
#include "RootServer/DownloadTransfer/DownloadHash.h"

namespace {

// The total of a content range ("bytes first-last/total"), which the base
// handler has checked; 0 when the value has none.
std::uint64_t RangeTotal(std::string_view range) {
    const std::size_t slash = range.rfind('/');
    if (slash == std::string_view::npos) return 0;
    std::uint64_t total = 0;
    for (char c : range.substr(slash + 1)) {
        if (c < '0' || c > '9') return 0;
        // Stops before the next digit could overflow; the highest value is then refused under any
        // lower limit instead of wrapping to a small one.
        if (total > (std::numeric_limits<std::uint64_t>::max() - 9) / 10)
            return std::numeric_limits<std::uint64_t>::max();
        total = total * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return total;
}

}  // namespace

// A value malformed for its algorithm counts as no hash, so its item is bounded too.
bool HasVerifiableHash(const DownloadItem& item) {
    return IsHashValueGiven(item.hashValue) && IsWellFormedHashValue(item.hashAlgorithm, item.hashValue);
}

void JobDownloadHandler::SetBounds(const DownloadItem& item, std::uint64_t sizeLimit) {
    bounded_ = !HasVerifiableHash(item);
    sizeLimit_ = sizeLimit;
    refused_ = false;
}

void JobDownloadHandler::RefuseSize() {
    refused_ = true;
    throw DownloadTooLarge(sizeLimit_);
}

void JobDownloadHandler::HandleResponseHeaders(const char* head) {
    HttpRestartableHandler::HandleResponseHeaders(head);
    if (!bounded_ || sizeLimit_ == 0) return;
    // The range goes before the length because it names the whole file: "bytes 0-2999/3000"
    // announces 3000, while the length of a resumed answer covers only the part sent.
    const ConstData range = FindHeaderValue(head, "content-range:");
    std::uint64_t announced = 0;
    if (!range.empty())
        announced = RangeTotal(range.view());
    else if (contentLengthKnown_ && contentLength_ > 0)
        announced = static_cast<std::uint64_t>(contentLength_);
    if (announced > sizeLimit_) RefuseSize();
}

void JobDownloadHandler::ReceiveBody(const char* data, std::size_t length) {
    // The resume offset counts the bytes kept from before and those received.
    if (bounded_ && sizeLimit_ != 0 && GetResumeOffset() + length > sizeLimit_) RefuseSize();
    HttpRestartableHandler::ReceiveBody(data, length);
}

void JobDownloadHandler::EndBody() {
    if (bounded_) {
        const int status = GetStatus();
        // Any other 2xx (202, 204, ...) is an answer about the file, not the file.
        if (status != 200 && status != 206) {
            refused_ = true;
            throw HttpRestartableBadHttpStatus();
        }
        if (GetResumeOffset() == 0) {
            refused_ = true;
            throw DownloadWithoutBody(status);
        }
    }
    HttpRestartableHandler::EndBody();
}
