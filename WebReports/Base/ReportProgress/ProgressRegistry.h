#pragma once
// Progress of long reports: a report writes a progress bar whose script
// polls the page "LoadingStatus" with its progress index every 3 seconds,
// while its ReportProgress feeds the process-wide registry. Each poll
// answers the fraction reached; an index that is finished, or was never
// handed out, answers 1.
//
// Indexes grow and are never handed out twice; a report's entry is freed
// when the report ends, so the registry holds only reports in progress.

#include <cstdint>
#include <map>
#include <mutex>

class ProgressRegistry {
public:
    static ProgressRegistry& Instance();

    // A new index with a fresh entry (value 0, step 1, range 0 to 1000).
    std::int32_t AddIndex();
    void SetValue(std::int32_t index, std::int32_t value);
    // Sets the entry's step for a total number of items and returns the items
    // per step (see the report base's progress).
    std::uint32_t SetRange(std::int32_t index, std::int32_t minimum, std::int32_t maximum, std::uint32_t total);
    void Advance(std::int32_t index);
    // 1.0 for an index without an entry.
    double GetFraction(std::int32_t index);
    // Frees the entry of a finished report.
    void Remove(std::int32_t index);
    std::size_t CountEntries();

private:
    struct Entry {
        std::int32_t value = 0;
        std::int32_t step = 1;
        std::int32_t minimum = 0;
        std::int32_t maximum = 1000;
    };
    // ExceptionPL "Status updater does not exist" for an index without an entry.
    Entry& GetEntry(std::int32_t index);

    std::mutex lock_;
    std::map<std::int32_t, Entry> entries_;
    std::int32_t nextIndex_ = 0;
};

// The tracker of one report. Disabled until the report writes its progress
// bar; every operation of a disabled tracker does nothing. Ending it (or
// destroying it) completes the index and frees its entry.
class ReportProgress {
public:
    ReportProgress() = default;
    ReportProgress(const ReportProgress&) = delete;
    ReportProgress& operator=(const ReportProgress&) = delete;
    ReportProgress(ReportProgress&& other) noexcept;
    ReportProgress& operator=(ReportProgress&& other) noexcept;
    ~ReportProgress();

    static ReportProgress Enabled(std::int32_t index);

    bool IsEnabled() const { return enabled_; }
    std::int32_t GetIndex() const { return index_; }
    void SetRange(std::int32_t minimum, std::int32_t maximum);
    void Start(std::uint32_t totalItems);
    void StartRange(std::int32_t minimum, std::int32_t maximum, std::uint32_t totalItems) {
        SetRange(minimum, maximum);
        Start(totalItems);
    }
    // Advances the registry on every items-per-step-th item.
    void Step();
    void SetPosition(std::int32_t value);
    void Finish();

private:
    bool enabled_ = false;
    std::int32_t index_ = 0;
    std::int32_t counter_ = 0;
    std::uint32_t itemsPerStep_ = 0;
    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 1000;
};
