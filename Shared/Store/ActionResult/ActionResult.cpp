/*
 * Keeps each distinct action result once in a locked set, translates a result into a display
 * status and its name, and folds the results of a group's members into one. Intern hands out
 * counted pointers into the set; an instance whose count falls to zero stays there until the next
 * sweep erases it. Interning, sweeping and counting take the same lock, while the status and
 * composite functions work only on the values given to them. Status numbers index the name table,
 * so the two must change together.
 */
#include "Store/ActionResult/ActionResult.h"

#include <array>
#include <mutex>
#include <tuple>

#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/Pipeline/UTF8Text.h"

namespace {

// A 7-bit field: the low seven bits read as a signed number.
std::int8_t SignExtend7(std::int8_t value) {
    // Values from 64 to 127 stand for negative ones: 127 gives -1, 64 gives -64, and 63 stays 63.
    const int bits = value & 0x7F;
    return static_cast<std::int8_t>(bits >= 64 ? bits - 128 : bits);
}

// The reference count takes no part in the comparison, so counts can change without disturbing the
// order of the set.
struct ResultLess {
    bool operator()(const ActionResult& a, const ActionResult& b) const { return a < b; }
};

CriticalSection& SetLock() {
    static CriticalSection* lock = new CriticalSection;  // lives until the process ends
    return *lock;
}

// Callers must hold SetLock. A std::set keeps its elements in place when others are added or
// erased, which lets pointers refer straight to them. Like the lock, it is not destroyed at exit,
// so pointers released late still find their instance.
std::set<ActionResult, ResultLess>& Results() {
    static auto* results = new std::set<ActionResult, ResultLess>;
    return *results;
}

constexpr std::uint64_t kPerInstanceCost = 40;

// Indexed by display status, 0 to 20: a name inserted in the middle would shift the meaning of
// those after it. Status 21 has no entry.
const std::array<const char*, 21> kStatusNames = {
    "Fixed",
    "Running",
    "Evaluating",
    "Failed",
    "Cancelled",
    "Download Failed",
    "Locked",
    "Waiting",
    "Pending Downloads",
    "Pending Restart",
    "Pending Message",
    "Pending Login",
    "Constrained",
    "Expired",
    "Postponed",
    "Invalid Signature",
    "<error>",
    "Not Relevant",
    "<not reported>",
    "Pending Offer Acceptance",
    "Offers Disabled",
};

}  // namespace

ActionResult::ActionResult(std::uint16_t tryCount, std::uint16_t retryCount, std::uint8_t lineNumber, std::int8_t state,
                           bool composite)
    : tryCount_(tryCount),
      retryCount_(retryCount),
      lineNumber_(lineNumber),
      state_(SignExtend7(state)),
      composite_(composite) {}

// The count is left out and starts at 0. The copy that the set makes on insertion is therefore
// unreferenced until a pointer is made to it.
ActionResult::ActionResult(const ActionResult& other)
    : tryCount_(other.tryCount_),
      retryCount_(other.retryCount_),
      lineNumber_(other.lineNumber_),
      state_(other.state_),
      composite_(other.composite_) {}

// The target's own count stays as it is, because the pointers that refer to this object are not
// changed by the assignment.
ActionResult& ActionResult::operator=(const ActionResult& other) {
    tryCount_ = other.tryCount_;
    retryCount_ = other.retryCount_;
    lineNumber_ = other.lineNumber_;
    state_ = other.state_;
    composite_ = other.composite_;
    return *this;
}

// The set treats two results as one when neither is less, so a field missing here would merge
// results that differ only in it.
bool operator<(const ActionResult& a, const ActionResult& b) {
    // A composite result comes before a reported one.
    return std::make_tuple(a.state_, a.tryCount_, a.retryCount_, a.lineNumber_, !a.composite_) <
           std::make_tuple(b.state_, b.tryCount_, b.retryCount_, b.lineNumber_, !b.composite_);
}

ActionResultPtr SharedActionResultSet::Intern(const ActionResult& value) {
    std::lock_guard lock(SetLock());
    // When an equal instance is present, insert adds nothing and returns that one.
    auto found = Results().insert(value).first;
    // The pointer is made before the lock is released. Otherwise a sweep could run between
    // insertion and counting and erase the instance while its count is still 0.
    return ActionResultPtr(&*found);
}

void SharedActionResultSet::GarbageCollectSharedActionResults() {
    std::size_t left = 0;
    {
        std::lock_guard lock(SetLock());
        auto& results = Results();
        for (auto position = results.begin(); position != results.end();) {
            // The set itself holds no counted reference, so 0 means that no pointer is left. New
            // pointers to such an instance come only from Intern, which waits for the lock.
            if (position->GetReferenceCount() == 0)
                position = results.erase(position);
            else
                ++position;
        }
        left = results.size();
    }
    // The size was taken under the lock, but the log is written after its release, so logging does
    // not hold up Intern.
    LogStream("store_usage") << "SharedActionResultSet::GarbageCollectSharedActionResults; s_sharedResultStore of size "
                             << left;
}

std::size_t SharedActionResultSet::Size() {
    std::lock_guard lock(SetLock());
    return Results().size();
}

std::uint64_t SharedActionResultSet::EstimateHeapSize() { return Size() * kPerInstanceCost; }

std::uint32_t GetDisplayStatus(const ActionResult& result, std::uint32_t retryLimit) {
    // These states are decided before the retry limit is looked at: state 2 shows as 1, "Running",
    // however many retries were made.
    switch (result.GetState()) {
        case 0: return 17;
        case 2: return 1;
        case 3:
        case 24: return 0;
        case 4: return 3;
        case 5: return 6;
        case 6:
        case 26: return 8;
        case 7: return 9;
        case 8:
        case 22: return 10;
        case 13:
        case 25: return 16;
        case 17: return 4;
        case 18: return 5;
        case 19: return 11;
        case 20: return 13;
        case 21: return 14;
        case 23: return 15;
        default: break;
    }
    const std::int8_t state = result.GetState();
    // Only a count above the limit fails: in state 1 with a limit of 3, three retries give 2,
    // "Evaluating", and a fourth gives 3, "Failed".
    if (result.GetRetryCount() > retryLimit) return 3;
    if (state == 1) return 2;
    // State 13 has already left through the switch with 16, so it does not count as waiting.
    if (state >= 9 && state <= 15) return 7;
    if (state == 16) return 12;
    if (state == 27) return 19;
    if (state == 28) return 20;
    if (state < 0) return 16;
    return 21;
}

std::string GetActionStatusName(std::uint32_t displayStatus, bool isPatchel) {
    if (displayStatus == 0) return ConvertedText(isPatchel ? "Fixed" : "Completed").str();
    // The bound keeps the index inside the table; 21 and above fall through to an empty name.
    if (displayStatus <= 20) return ConvertedText(kStatusNames[displayStatus]).str();
    return {};
}

ActionResult ActionResultsCompositer(const std::vector<CompositeInputEntry>& entries) {
    // An empty group gives state -1, which GetDisplayStatus turns into 16, "<error>".
    if (!REQUIREMENT(entries.size() > 0)) return ActionResult(0, 0, 0, -1, true);
    std::int8_t state = 0;
    std::uint8_t line = 0;
    std::uint16_t tryCount = 0;
    bool undecided = true;
    bool startOrEndSeen = false;
    for (const CompositeInputEntry& entry : entries) {
        const ActionResult& member = *entry.result;
        // The try count comes from start or end entries after the first: two of them with counts 5
        // and 2 give 2, and a single one leaves 0.
        if (entry.startOrEnd) {
            if (startOrEndSeen)
                tryCount = member.GetTryCount();
            else
                startOrEndSeen = true;
        }
        if (member.GetState() == 2 && state != 2) {
            state = 2;
            line = static_cast<std::uint8_t>(entry.memberIndex & 0xFF);
            undecided = false;
        } else if (undecided && member.GetState() != 0) {
            if (member.GetState() == 3 && !entry.startOrEnd) {
                // Only provisional: the result stays undecided, so a later member can still
                // replace it.
                state = 3;
            } else if (member.GetState() == 4 && entry.startOrEnd) {
                continue;
            } else {
                state = member.GetState();
                // The line number is one byte, so a member index of 300 is stored as 255.
                line = entry.memberIndex > 255 ? 255 : static_cast<std::uint8_t>(entry.memberIndex);
                undecided = false;
            }
        }
    }
    // With a retry count of 0, a composite can never exceed a retry limit in GetDisplayStatus.
    return ActionResult(tryCount, 0, line, state, true);
}
