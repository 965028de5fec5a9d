/*
 * Holds a value, a step and a range for each progress index behind one mutex, and turns them into
 * the fraction a poll reads. A tracker's Start asks the registry how many items make up one step;
 * Step then counts on its own and takes the lock only when a step is due. Finish removes the
 * entry, after which the index reads as 1. The tracker has no lock itself, so one thread at a time
 * may use it.
 */
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"

#include <utility>

#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Base/Text/DebugLog.h"

ProgressRegistry& ProgressRegistry::Instance() {
    static ProgressRegistry registry;
    return registry;
}

// The counter only goes up, so a late poll for a finished report can't read the progress of a
// newer one.
std::int32_t ProgressRegistry::AddIndex() {
    std::lock_guard lock(lock_);
    const std::int32_t index = nextIndex_++;
    entries_[index] = Entry();
    return index;
}

// The caller must hold lock_, and must keep it while using the returned reference, since Remove
// may erase the entry. Locking here would deadlock, as std::mutex isn't recursive.
ProgressRegistry::Entry& ProgressRegistry::GetEntry(std::int32_t index) {
    const auto found = entries_.find(index);
    if (found == entries_.end()) {
        LogDebugLine("Warning: setting new progress index w/o adding...");
        throw ExceptionPL("Status updater does not exist");
    }
    return found->second;
}

void ProgressRegistry::SetValue(std::int32_t index, std::int32_t value) {
    std::lock_guard lock(lock_);
    GetEntry(index).value = value;
}

// Chooses between moving 10 units after many items and moving several units after each item. With
// a span of 1000, 5000 items give a quotient of 5, hence 50 items per step of 10; 200 items give
// 0.2, cut to 0, hence one item per step of 1000 / 200 = 5. An empty span or no items leaves the
// step at 0 and avoids a division by zero.
std::uint32_t ProgressRegistry::SetRange(std::int32_t index, std::int32_t minimum, std::int32_t maximum,
                                         std::uint32_t total) {
    std::lock_guard lock(lock_);
    Entry& entry = GetEntry(index);
    const auto span = static_cast<std::uint32_t>(maximum - minimum);
    std::uint32_t itemsPerStep = 1;
    std::int32_t step = 0;
    const double quotient = span == 0 ? 0.0 : static_cast<double>(total) / static_cast<double>(span);
    const auto q = static_cast<std::uint32_t>(quotient);
    if (static_cast<std::uint32_t>(10u * q) != 0) {
        itemsPerStep = 10u * q;
        step = 10;
    } else if (span != 0 && total != 0) {
        step = static_cast<std::int32_t>(static_cast<double>(span) / static_cast<double>(total));
    }
    LogDebugLine("min / max / total / mod / step -- " + std::to_string(minimum) + " / " + std::to_string(maximum) +
                 " / " + std::to_string(total) + " / " + std::to_string(itemsPerStep) + " / " + std::to_string(step));
    entry.step = step;
    return itemsPerStep;
}

void ProgressRegistry::Advance(std::int32_t index) {
    std::lock_guard lock(lock_);
    Entry& entry = GetEntry(index);
    // The cap is needed because the quotient is cut to a whole number: 1500 items over 1000 units
    // move 10 units per 10 items and would run past the end.
    entry.value = std::min(entry.value + entry.step, entry.maximum);
}

double ProgressRegistry::GetFraction(std::int32_t index) {
    std::lock_guard lock(lock_);
    const auto found = entries_.find(index);
    if (found == entries_.end()) return 1.0;
    const Entry& entry = found->second;
    const std::int32_t span = entry.maximum - entry.minimum;
    const std::int32_t done = entry.value - entry.minimum;
    // Zero or negative progress, and a value beyond the maximum, read as 0; the test of span also
    // keeps the division from a zero divisor.
    if (span > 0 && done > 0 && done <= span) return static_cast<double>(done) / span;
    return 0.0;
}

void ProgressRegistry::Remove(std::int32_t index) {
    std::lock_guard lock(lock_);
    entries_.erase(index);
}

std::size_t ProgressRegistry::CountEntries() {
    std::lock_guard lock(lock_);
    return entries_.size();
}

// ---- ReportProgress ----

ReportProgress ReportProgress::Enabled(std::int32_t index) {
    ReportProgress progress;
    progress.enabled_ = true;
    progress.index_ = index;
    return progress;
}

// The source is disabled, so that its destructor doesn't remove the entry the new tracker now
// feeds.
ReportProgress::ReportProgress(ReportProgress&& other) noexcept
    : enabled_(std::exchange(other.enabled_, false)),
      index_(other.index_),
      counter_(other.counter_),
      itemsPerStep_(other.itemsPerStep_),
      minimum_(other.minimum_),
      maximum_(other.maximum_) {}

ReportProgress& ReportProgress::operator=(ReportProgress&& other) noexcept {
    if (this != &other) {
        // The index tracked so far is completed first, or its entry would stay in the registry for
        // good. The self-check above keeps a tracker from ending its own report here.
        Finish();
        enabled_ = std::exchange(other.enabled_, false);
        index_ = other.index_;
        counter_ = other.counter_;
        itemsPerStep_ = other.itemsPerStep_;
        minimum_ = other.minimum_;
        maximum_ = other.maximum_;
    }
    return *this;
}

ReportProgress::~ReportProgress() { Finish(); }

void ReportProgress::SetRange(std::int32_t minimum, std::int32_t maximum) {
    if (!enabled_) return;
    minimum_ = minimum;
    maximum_ = maximum;
}

void ReportProgress::Start(std::uint32_t totalItems) {
    if (!enabled_) return;
    counter_ = 0;
    itemsPerStep_ = ProgressRegistry::Instance().SetRange(index_, minimum_, maximum_, totalItems);
}

void ReportProgress::Step() {
    // Zero items per step means Start hasn't run, and would make the remainder below a division by
    // zero.
    if (!enabled_ || itemsPerStep_ == 0) return;
    // The count goes up after the test, so a step is reported when the next item begins: with 10
    // items per step, calls 11, 21 and so on advance.
    if (counter_ != 0 && static_cast<std::uint32_t>(counter_) % itemsPerStep_ == 0)
        ProgressRegistry::Instance().Advance(index_);
    ++counter_;
}

void ReportProgress::SetPosition(std::int32_t value) {
    if (enabled_) ProgressRegistry::Instance().SetValue(index_, value);
}

void ReportProgress::Finish() {
    if (!enabled_) return;
    // Cleared before the removal, so an explicit Finish followed by the destructor removes the
    // entry once.
    enabled_ = false;
    // A finished report answers 1: its entry goes, and an index without an
    // entry reads as finished.
    ProgressRegistry::Instance().Remove(index_);
}
