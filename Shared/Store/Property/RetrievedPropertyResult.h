#pragma once
// One computer's answer to a retrieved property: its values (texts shared
// through the process-wide value pool) and its flags. Records are shared by
// intrusive reference counts changed with atomic operations, so report pages
// may keep a result while the store replaces it on another thread.

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Store/Property/ResultValuePool.h"

class RetrievedPropertyResult {
public:
    enum Flag : std::uint8_t {
        IsPluralFlag = 1,
        IsFailureFlag = 2,
        UndefinedOperatorFlag = 4,  // a failure naming an operator that is not defined
        UserDefinedErrorFlag = 8,   // a failure raised by the content itself
    };

    // A validated result from a result row: raises ExceptionPL with the text
    // of the first rule it breaks ("Invalid question result: ...").
    RetrievedPropertyResult(std::uint32_t resultsCount, bool isPlural, bool isFailure, ConstData text);
    // A plural, successful result of the given values, unchecked (report pages
    // build their own results this way).
    explicit RetrievedPropertyResult(const std::vector<std::string>& values);
    RetrievedPropertyResult(const RetrievedPropertyResult&) = delete;
    RetrievedPropertyResult& operator=(const RetrievedPropertyResult&) = delete;

    bool IsPlural() const { return (flags_ & IsPluralFlag) != 0; }
    bool IsFailure() const { return (flags_ & IsFailureFlag) != 0; }
    std::uint8_t GetFlags() const { return flags_; }
    const std::vector<SharedText>& GetValues() const { return values_; }
    std::size_t GetValueCount() const { return values_.size(); }
    const std::string& GetValue(std::size_t index) const { return *values_[index]; }

    // Something the result carries for a page; empty when built here.
    const std::shared_ptr<void>& GetAttachment() const { return attachment_; }
    void SetAttachment(std::shared_ptr<void> attachment) { attachment_ = std::move(attachment); }

    std::uint32_t GetReferenceCount() const { return references_.load(std::memory_order_relaxed); }
    // Bytes held beyond the shared texts: the record and its value slots.
    std::uint32_t EstimateMemoryUse() const;

    friend void intrusive_ptr_add_ref(const RetrievedPropertyResult* result) {
        result->references_.fetch_add(1, std::memory_order_relaxed);
    }
    friend void intrusive_ptr_release(const RetrievedPropertyResult* result) {
        if (result->references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete result;
    }

private:
    std::uint8_t flags_ = 0;
    std::vector<SharedText> values_;
    mutable std::atomic<std::uint32_t> references_{0};
    std::shared_ptr<void> attachment_;
};

using RetrievedPropertyResultPtr = boost::intrusive_ptr<const RetrievedPropertyResult>;

// Equal answers order equally: a result without the failure flag before one
// with it, then one without the plural flag first, then the value lists
// lexicographically (a proper prefix first).
struct RetrievedPropertyResultLess {
    bool operator()(const RetrievedPropertyResultPtr& a, const RetrievedPropertyResultPtr& b) const;
};
