#pragma once
// Every computer one server database knows, with the time it last reported.
// Refreshed incrementally by row version on the task worker; tells the other
// stores which computers appeared and which were deleted; gives every known
// computer a dense index (ComputerIndex) so that computer sets can be bit
// vectors; saved in and reloaded from the session cache file as the
// "ComputerStore" section. Changes happen on the session's background thread
// only.

#include "Sharewell/Threads/Signal.h"

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Log/ProgressCounter.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/XML/XMLHandler.h"
#include "Sharewell/XML/XMLLineWriter.h"
#include "Store/Computer/ComputerErrors.h"
#include "Store/Computer/ComputerGroupMembership.h"
#include "Store/Task/SignalTasks.h"
#include "Store/Task/Tasks.h"

using ComputerSet = std::set<ComputerID>;
using ComputerReportTimes = std::unordered_map<ComputerID, Instant>;

class ComputerStore {
public:
    using ComputersChangedSignal = Signal<void(const ComputerSet& added, const ComputerSet& deleted)>;

    ComputerStore();
    ComputerStore(const ComputerStore&) = delete;
    ComputerStore& operator=(const ComputerStore&) = delete;

    // A refresh task over the connection (ComputerRefresh.h).
    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);

    void ProcessRefreshProgress(const ComputerReportTimes& changed, const ComputerSet& deleted);
    void ProcessRefreshComplete(std::uint64_t sequence);
    // The computers of a cache-file section; the loaded flag stays and no
    // computers-changed signal fires.
    void LoadStoreSection(ComputerReportTimes computers, std::uint64_t sequence);
    void WriteStoreSection(XMLLineWriter& writer, StatusUpdater& status) const;

    // NoSuchComputerID for a computer the store does not hold.
    Instant GetLastReportTime(ComputerID computer) const;

    const ComputerSet& GetComputerIDs() const { return computerIDs_; }
    const ComputerReportTimes& GetReportTimes() const { return reportTimes_; }
    const ComputerGroupMembership& GetAllComputersMembership() const { return allComputers_; }
    ComputerIndex& GetComputerIndex() { return index_; }
    const ComputerIndex& GetComputerIndex() const { return index_; }
    std::uint64_t GetSequence() const { return sequence_; }
    bool IsLoaded() const { return loaded_; }

    ComputersChangedSignal& GetComputersChangedSignal() { return computersChanged_; }
    StoreSignal& GetChangedSignal() { return changed_; }

    std::uint64_t EstimateMemoryUse() const;

private:
    void RebuildSets();

    ComputerSet computerIDs_;
    ComputerReportTimes reportTimes_;
    ComputerIndex index_;
    ComputerGroupMembership allComputers_;
    std::uint64_t sequence_ = 0;
    bool loaded_ = false;
    ComputersChangedSignal computersChanged_;
    StoreSignal changed_;
};

// Reads a "ComputerStore" section; the store changes only at the end of an
// accepted section (one with a "SequenceNumber").
class ComputerStoreXMLHandler : public XMLHandler {
public:
    ComputerStoreXMLHandler(ComputerStore& store, StatusUpdater& status);

    void StartElement(ConstData name, const XMLAttributeList& attributes) override;
    void EndElement(ConstData name) override;

private:
    enum State { Outside = 0, Section = 1, Computer = 2, Ignored = 3 };

    ComputerStore& store_;
    ComputerReportTimes computers_;
    std::uint64_t sequence_ = 0;
    StatusUpdaterSubRange status_;
    ProgressCounter progress_;
    std::vector<int> states_{Outside};
};
