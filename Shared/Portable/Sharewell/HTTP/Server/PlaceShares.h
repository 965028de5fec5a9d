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

#include <chrono>
#include <cstdint>

std::uint64_t FairShareOfPlaces(std::uint64_t limit, std::uint64_t addressesHolding, bool newcomer,
                                std::uint64_t mostPercent);

// Which place gives its room, at the limit, to the place of an address
// within its share: only one of an address holding more than its share and
// more than the asker's own holding with its new place (no address pushed
// below another by the move); of those, one of the address holding the
// most, and of its places the slowest so far. The holder looks at each
// place that may go (old enough, under way) and takes the chosen one.
template <class PlaceType>
class RoomGiver {
public:
    RoomGiver(std::uint64_t share, std::uint64_t askerHolding) : share_(share), asker_(askerHolding) {}

    // Whether a place of an address holding `holding` may give its room.
    bool MayGive(std::uint64_t holding) const { return holding > share_ && holding > asker_; }
    // A place of an address holding `holding`, `bytes` arrived in `age`.
    void Consider(PlaceType& place, std::uint64_t holding, std::uint64_t bytes, std::chrono::duration<double> age) {
        if (!MayGive(holding)) return;
        const double rate = static_cast<double>(bytes) / age.count();
        if (!chosen_ || holding > chosenHolding_ || (holding == chosenHolding_ && rate < chosenRate_)) {
            chosen_ = &place;
            chosenHolding_ = holding;
            chosenRate_ = rate;
        }
    }
    // The place that gives its room; null when none may.
    PlaceType* Chosen() const { return chosen_; }

private:
    const std::uint64_t share_;
    const std::uint64_t asker_;
    PlaceType* chosen_ = nullptr;
    std::uint64_t chosenHolding_ = 0;
    double chosenRate_ = 0;
};
