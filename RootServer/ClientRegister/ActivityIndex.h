#pragma once
// The registrations ordered by registration time, several per time, with a
// reverse index from computer to entry, so that the oldest can be found and
// a computer's entry taken out at once. Not locked: the registration list
// guards it with its record lock.

#include <cstdint>
#include <map>
#include <unordered_map>

#include "Sharewell/Base/Exceptions.h"

// A computer was indexed a second time.
VNT_DECLARE_EXCEPTION(ValueInsertedTwiceIntoValueDeletableMultimap, DebuggableException);

class ActivityIndex {
public:
    // ValueInsertedTwiceIntoValueDeletableMultimap when already indexed.
    void Insert(std::uint32_t registrationTime, std::uint64_t computer);
    // Nothing when the computer is not indexed.
    void Remove(std::uint64_t computer);
    bool Contains(std::uint64_t computer) const { return reverse_.count(computer) != 0; }
    bool Empty() const { return byTime_.empty(); }
    std::size_t Size() const { return byTime_.size(); }
    // The oldest entry; the index must not be empty.
    std::pair<std::uint32_t, std::uint64_t> Oldest() const { return *byTime_.begin(); }
    void Clear();

private:
    std::multimap<std::uint32_t, std::uint64_t> byTime_;
    std::unordered_map<std::uint64_t, std::multimap<std::uint32_t, std::uint64_t>::iterator> reverse_;
};
