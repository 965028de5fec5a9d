#pragma once
// The results of one retrieved property, one shared record per computer.
// Up to 25000 computers they are kept in a hash map by computer; beyond
// that, in a vector indexed by the computers' dense indices (ComputerIndex).
// Equal answers share one record: every stored record is the element of the
// set's canonical results equal to it.

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Store/Computer/ComputerIndex.h"
#include "Store/Property/RetrievedPropertyResult.h"

// 0 not loaded, 1 loading (a task is queued or running), 2 loaded, 3 the
// load failed (it is queued again by the next refresh).
enum class ResultSetLoadState : std::uint32_t { NotLoaded = 0, Loading = 1, Loaded = 2, Failed = 3 };

class PropertyResultSet {
public:
    static constexpr std::size_t kSparseLimit = 25000;

    explicit PropertyResultSet(ComputerIndex& index) : index_(&index), sparse_(100) {}

    ResultSetLoadState GetLoadState() const { return state_; }
    void SetLoadState(ResultSetLoadState state) { state_ = state; }

    // The computer's result, or an empty one.
    RetrievedPropertyResultPtr Lookup(ComputerID computer) const;
    // The computers that have a result, in ID order.
    std::set<ComputerID> GetComputers() const;
    std::size_t GetResultCount() const;
    bool IsDense() const { return dense_; }
    std::size_t GetCanonicalCount() const { return canonical_.size(); }

    // Stores the canonical record equal to the result for the computer,
    // turning the set dense first when the map holds more than 25000.
    void Store(ComputerID computer, const RetrievedPropertyResultPtr& result);
    void Remove(ComputerID computer);
    // Drops the canonical records that only the canonical set holds.
    void PurgeCanonical();

    std::uint64_t EstimateMemoryUse() const;

private:
    void MakeDense();

    ComputerIndex* index_;
    ResultSetLoadState state_ = ResultSetLoadState::NotLoaded;
    bool dense_ = false;
    std::unordered_map<ComputerID, RetrievedPropertyResultPtr> sparse_;
    std::vector<RetrievedPropertyResultPtr> denseResults_;
    std::set<RetrievedPropertyResultPtr, RetrievedPropertyResultLess> canonical_;
};
