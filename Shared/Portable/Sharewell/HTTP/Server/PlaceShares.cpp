#include "Sharewell/HTTP/Server/PlaceShares.h"

#include <algorithm>

std::uint64_t FairShareOfPlaces(std::uint64_t limit, std::uint64_t addressesHolding, bool newcomer,
                                std::uint64_t mostPercent) {
    // Without overflow for any limit: the whole hundreds and the rest apart.
    const std::uint64_t most = limit / 100 * mostPercent + limit % 100 * mostPercent / 100;
    if (most == 0) return 0;
    const std::uint64_t contending = std::max<std::uint64_t>(1, addressesHolding + (newcomer ? 1 : 0));
    return std::max<std::uint64_t>(1, std::min(most, limit / contending));
}
