/*
 * Holds one record per failing database name, and having a record is what makes a database wait:
 * RecordFailure creates or extends it, IsDue compares its time, and RecordSuccess removes it.
 */
#include "WebReports/Data/Sessions/DatabaseRetrySchedule.h"

#include <algorithm>

bool DatabaseRetrySchedule::IsDue(const std::string& name, Clock::time_point now) const {
    const std::lock_guard<std::mutex> guard(lock_);
    const auto found = failures_.find(name);
    return found == failures_.end() || now >= found->second.next;
}

bool DatabaseRetrySchedule::RecordFailure(const std::string& name, const std::string& error, Clock::time_point now) {
    const std::lock_guard<std::mutex> guard(lock_);
    Failures& failures = failures_[name];
    // Worked out before the next two lines overwrite the old error and count.
    const bool changed = failures.count == 0 || failures.error != error;
    failures.error = error;
    ++failures.count;
    // The count is already raised, so 1 means the first failure. With 1000 and 60000 ms the waits
    // run 1, 2, 4, 8, 16 and 32 s; the next would be 64 s and is cut to 60.
    failures.delay = std::min(failures.count == 1 ? delays_.first : failures.delay * 2, delays_.longest);
    failures.next = now + failures.delay;
    return changed;
}

std::uint32_t DatabaseRetrySchedule::RecordSuccess(const std::string& name) {
    const std::lock_guard<std::mutex> guard(lock_);
    const auto found = failures_.find(name);
    if (found == failures_.end()) return 0;
    const std::uint32_t count = found->second.count;
    failures_.erase(found);
    return count;
}
