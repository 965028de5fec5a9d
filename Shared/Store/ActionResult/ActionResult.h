#pragma once
// What one computer last reported about one action: its state there, how
// often it tried and retried the action and the script line it reached. Many
// (action, computer) pairs carry equal results, so a result is an immutable
// value kept once in the process-wide SharedActionResultSet and referred to
// by intrusive pointers. The reference counts are atomic: the stores and the
// sweep change them on the background thread while report threads copy the
// pointers that the session's iterators hand out.

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Sharewell/Threads/CriticalSection.h"

class ActionResult {
public:
    ActionResult(std::uint16_t tryCount, std::uint16_t retryCount, std::uint8_t lineNumber, std::int8_t state,
                 bool composite);
    // Copies carry the value; each instance counts its own references.
    ActionResult(const ActionResult& other);
    ActionResult& operator=(const ActionResult& other);

    std::uint16_t GetTryCount() const { return tryCount_; }
    std::uint16_t GetRetryCount() const { return retryCount_; }
    std::uint8_t GetLineNumber() const { return lineNumber_; }
    // A signed 7-bit state: -64 to 63.
    std::int8_t GetState() const { return state_; }
    // Set on results made for multiple-action groups from their members.
    bool IsComposite() const { return composite_; }

    std::int32_t GetReferenceCount() const { return references_.load(std::memory_order_relaxed); }

    // The order of the shared set: state, try count, retry count, line
    // number, then a composite result before a reported one.
    friend bool operator<(const ActionResult& a, const ActionResult& b);
    bool SameValue(const ActionResult& other) const { return !(*this < other) && !(other < *this); }

    // Adding and releasing references frees nothing: the shared set owns the
    // instances and sweeps those no longer used.
    friend void intrusive_ptr_add_ref(const ActionResult* result) {
        result->references_.fetch_add(1, std::memory_order_relaxed);
    }
    friend void intrusive_ptr_release(const ActionResult* result) {
        result->references_.fetch_sub(1, std::memory_order_acq_rel);
    }

private:
    mutable std::atomic<std::int32_t> references_{0};
    std::uint16_t tryCount_;
    std::uint16_t retryCount_;
    std::uint8_t lineNumber_;
    std::int8_t state_;  // kept to 7 bits
    bool composite_;
};

using ActionResultPtr = boost::intrusive_ptr<const ActionResult>;

// The process-wide set of action results: the only store object that the
// sessions of several databases share. One critical section guards every
// insertion, search and sweep.
class SharedActionResultSet {
public:
    // The instance equal to the value, added when none is; the pointer adds a
    // reference.
    static ActionResultPtr Intern(const ActionResult& value);
    // Erases every instance no pointer refers to, then logs the number left
    // to "store_usage".
    static void GarbageCollectSharedActionResults();
    static std::size_t Size();
    static std::uint64_t EstimateHeapSize();
};

// The display status of a result (0 to 21) for an action whose settings
// allow `retryLimit` retries.
std::uint32_t GetDisplayStatus(const ActionResult& result, std::uint32_t retryLimit);
// "Fixed" (for Patchels) or "Completed" for 0, the status name for 1 to 20,
// "" otherwise.
std::string GetActionStatusName(std::uint32_t displayStatus, bool isPatchel);

// One member's input to a group's composite result.
struct CompositeInputEntry {
    ActionResultPtr result;
    std::uint32_t memberIndex = 0;
    bool startOrEnd = false;  // the member is the group's start or end action
};

// The result of a multiple-action group on one computer from the results of
// its members: "running" while any member runs (at the first running one),
// otherwise the state of the first member that is neither not relevant nor
// fixed (a failed start or end action is passed over).
ActionResult ActionResultsCompositer(const std::vector<CompositeInputEntry>& entries);
