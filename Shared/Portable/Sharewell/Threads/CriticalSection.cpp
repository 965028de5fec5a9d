/*
 * Enters the section on construction and leaves it when the shared count reports the last release;
 * assignment copies and swaps.
 */
#include "Sharewell/Threads/CriticalSection.h"

#include <utility>

SharedCriticalSectionLock::SharedCriticalSectionLock(CriticalSection& section) : section_(&section) {
    section_->Enter();
}

SharedCriticalSectionLock& SharedCriticalSectionLock::operator=(const SharedCriticalSectionLock& other) {
    // Counting the new hold first keeps self-assignment from leaving the section.
    SharedCriticalSectionLock copy(other);
    std::swap(section_, copy.section_);
    holders_.Swap(copy.holders_);
    return *this;  // the copy now holds the old hold and drops it
}

SharedCriticalSectionLock::~SharedCriticalSectionLock() {
    if (holders_.ReleaseReference()) section_->Leave();
}
