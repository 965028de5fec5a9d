#pragma once
// The fair share of a limited number of places (connections, bytes of the
// body spool, a plug-in's writers) for one client address once the limit is
// reached: the limit divided among the addresses that hold places, and one
// more for a newcomer (an address that holds none yet), at most mostPercent
// percent of the limit and at least one place. 0 when mostPercent of the
// limit is less than one place: the shares are off.
//
// The places of an address within its share are its own: at the limit the
// room for it comes from an address holding more than its share, while an
// address above its share is the one refused, or the one whose place goes.

#include <cstdint>

std::uint64_t FairShareOfPlaces(std::uint64_t limit, std::uint64_t addressesHolding, bool newcomer,
                                std::uint64_t mostPercent);
