/*
 * Keeps the time-ordered entries and the reverse index in step.
 */
#include "RootServer/ClientRegister/ActivityIndex.h"

void ActivityIndex::Insert(std::uint32_t registrationTime, std::uint64_t computer) {
    if (reverse_.count(computer)) throw ValueInsertedTwiceIntoValueDeletableMultimap();
    reverse_.emplace(computer, byTime_.emplace(registrationTime, computer));
}

void ActivityIndex::Remove(std::uint64_t computer) {
    const auto found = reverse_.find(computer);
    if (found == reverse_.end()) return;
    // Erasing by iterator removes just this computer's entry, even where others share its time;
    // multimap iterators stay valid while other entries change.
    byTime_.erase(found->second);
    reverse_.erase(found);
}

void ActivityIndex::Clear() {
    byTime_.clear();
    reverse_.clear();
}
