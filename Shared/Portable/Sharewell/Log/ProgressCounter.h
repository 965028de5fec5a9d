#pragma once
// Counts the steps of a long operation against a total and shows the share
// done, in per-mille, on a status updater. Each step also checks for an abort
// request and raises UserCancelled when there is one.

#include <cstdint>

#include "Sharewell/Log/StatusUpdater.h"

class ProgressCounter {
public:
    explicit ProgressCounter(StatusUpdater& updater, std::uint64_t total = 1000);

    // Starts counting again against a new total: the updater's range becomes
    // 0..1000, its value 1 and its progress 0.
    void Restart(std::uint64_t total);
    void SetTotal(std::uint64_t total) { Restart(total); }

    // One step: the progress goes to the updater when its per-mille value
    // changes; then UserCancelled is raised when an abort was requested.
    void Step();

    std::uint64_t GetCount() const { return count_; }
    std::uint64_t GetTotal() const { return total_; }

private:
    StatusUpdater& updater_;
    std::uint64_t count_ = 0;
    std::uint64_t total_;
    std::uint64_t lastPerMille_ = 0;
};
