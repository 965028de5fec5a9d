/*
 * Turns a step count into per-mille of a total, rounded down, and tells the updater only when that
 * number changes. The constructor sends the updater nothing; its range, value and first progress
 * are set by Restart.
 */
#include "Sharewell/Log/ProgressCounter.h"

#include "Sharewell/Base/Exceptions.h"

ProgressCounter::ProgressCounter(StatusUpdater& updater, std::uint64_t total) : updater_(updater), total_(total) {}

void ProgressCounter::Restart(std::uint64_t total) {
    total_ = total;
    count_ = 0;
    lastPerMille_ = 0;
    updater_.SetRange(0, 1000);
    updater_.SetValue(1);
    updater_.SetProgress(0);
}

void ProgressCounter::Step() {
    ++count_;
    // A total of 0 has nothing left to count: it shows as complete.
    std::uint64_t perMille = total_ ? count_ * 1000 / total_ : 1000;
    if (perMille != lastPerMille_) {
        lastPerMille_ = perMille;
        // Steps beyond the total give values above 1000, which are capped at the largest 32-bit
        // int before the cast.
        updater_.SetProgress(static_cast<int>(perMille > 2147483647u ? 2147483647u : perMille));
    }
    if (updater_.IsAbortRequested()) throw UserCancelled();
}
