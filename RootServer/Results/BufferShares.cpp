#include "RootServer/Results/BufferShares.h"

#include "RootServer/Results/BufferSharesInternal.h"

#include <algorithm>

namespace {

// The most an address's share of a limit is: a quarter of it.
constexpr std::uint64_t kMostSharePercent = 25;

// Another address contending, and more than half of the limit with the
// post (or any of it, contended from the first file).
bool IsBufferLimitContended(const BufferShareCounts& counts, std::uint64_t others, BufferContention contention) {
    const std::uint64_t level = contention == BufferContention::kAboveHalf ? counts.limit / 2 : 0;
    return others > 0 && counts.total + counts.post > level;
}

// The post would take its address past its share.
bool IsAboveBufferShare(const BufferShareCounts& counts, std::uint64_t others, BufferContention contention) {
    return IsBufferLimitContended(counts, others, contention) &&
           counts.own + counts.post > BufferFairShare(counts.limit, others + 1);
}

bool IsPastBufferLimit(const BufferShareCounts& counts) {
    return counts.total > counts.limit || counts.post > counts.limit - counts.total;
}

}  // namespace

std::uint64_t BufferFairShare(std::uint64_t limit, std::uint64_t addresses) {
    const std::uint64_t most = limit / 100 * kMostSharePercent + limit % 100 * kMostSharePercent / 100;
    return std::max<std::uint64_t>(1, std::min(most, limit / (addresses + 1)));
}

BufferAdmission DecideBufferAdmission(const BufferShareCounts& entries, const BufferShareCounts& bytes,
                                      std::uint64_t others, BufferContention contention) {
    if (IsPastBufferLimit(entries) || IsPastBufferLimit(bytes)) return BufferAdmission::kFull;
    if (IsAboveBufferShare(entries, others, contention) || IsAboveBufferShare(bytes, others, contention))
        return BufferAdmission::kAboveShare;
    return BufferAdmission::kTaken;
}
