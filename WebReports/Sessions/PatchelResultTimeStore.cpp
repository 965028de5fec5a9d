#include "WebReports/Sessions/PatchelResultTimeStore.h"

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Queries/Results/ActionResults.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Text/DateTimeTexts.h"

PatchelResultStoreInterface::~PatchelResultStoreInterface() = default;

PatchelResultTimeStore::PatchelResultTimeStore(ComputerStore& computers, BeginDateSource beginDate)
    : computers_(computers), beginDate_(std::move(beginDate)), empty_(computers.GetComputerIndex(), true) {}

std::unique_ptr<DatabaseBackgroundTask> PatchelResultTimeStore::CreateRefreshTask(DatabaseConnection& connection) {
    return std::make_unique<PatchelResultTimeRefresh::Task>(connection, *this, sequence_, pending_);
}

void PatchelResultTimeStore::ProcessProgress(const PatchelResultTimeRows& rows) {
    const std::int64_t begin = beginDate_ ? beginDate_() : 0;
    for (const PatchelResultTimeRow& row : rows) {
        // Results that are not relevant and ended before the begin date are
        // not kept.
        if (begin != 0 && row.Result.IsRelevant == 0 &&
            (row.Result.LastNonRelevant == 0 ||
             static_cast<std::uint32_t>(row.Result.LastNonRelevant) < static_cast<std::uint64_t>(begin)))
            continue;
        auto results = results_.find(row.Patchel);
        if (results == results_.end()) results = results_.emplace(row.Patchel, ComputerResultTimes(100)).first;
        results->second[row.Computer] = row.Result;
        auto relevant = relevance_.find(row.Patchel);
        if (relevant == relevance_.end())
            relevant =
                relevance_.emplace(row.Patchel, ComputerGroupMembership(computers_.GetComputerIndex(), true)).first;
        relevant->second.SetMember(row.Computer, row.Result.IsRelevant == 1);
    }
    changed_();
}

void PatchelResultTimeStore::ProcessRefreshComplete(std::uint64_t sequence, const std::set<ComputerID>& fetchedWhole) {
    sequence_ = sequence;
    for (const ComputerID computer : fetchedWhole) pending_.erase(computer);
    if (!loaded_) {
        loaded_ = true;
        changed_();
    }
}

void PatchelResultTimeStore::ComputersChanged(const ComputerSet& added, const ComputerSet& removed) {
    if (added.empty() && removed.empty()) return;
    pending_.insert(added.begin(), added.end());
    if (!removed.empty()) {
        for (auto& [patchel, computers] : results_)
            for (const ComputerID computer : removed) computers.erase(computer);
        for (auto& [patchel, members] : relevance_)
            for (const ComputerID computer : removed) members.Erase(computer);
    }
    changed_();
}

bool PatchelResultTimeStore::IsRelevant(const VNTPatchelID& patchel, ComputerID computer) const {
    const auto found = relevance_.find(patchel);
    if (found == relevance_.end()) throw NoSuchVNTPatchelID();
    return found->second.Contains(computer);
}

const ComputerGroupMembership& PatchelResultTimeStore::GetRelevantComputers(const VNTPatchelID& patchel) const {
    const auto found = relevance_.find(patchel);
    return found == relevance_.end() ? empty_ : found->second;
}

bool PatchelResultTimeStore::HasResultTime(const VNTPatchelID& patchel, ComputerID computer) const {
    const auto found = results_.find(patchel);
    return found != results_.end() && found->second.count(computer) != 0;
}

std::uint64_t PatchelResultTimeStore::EstimateMemoryUsage() const {
    std::uint64_t size = 0;
    for (const auto& [patchel, members] : relevance_) size += members.EstimateMemoryUse();
    size += 64 * relevance_.size() + 4 * relevance_.bucket_count();
    for (const auto& [patchel, computers] : results_) size += 24 * computers.size() + 4 * computers.bucket_count();
    size += 40 * results_.size() + 4 * results_.bucket_count();
    return size + 20 * pending_.size();
}

namespace PatchelResultTimeRefresh {

namespace {

std::int32_t Seconds(const std::optional<TIMESTAMP_STRUCT>& stamp) {
    if (!stamp) return 0;
    return static_cast<std::int32_t>(ZonedTimeToSeconds(ConvertFromSQLTimeStamp(*stamp)));
}

// Turns fetched rows into batches for the foreground side.
class RowBatcher : public PatchelResultsRowReceiver {
public:
    RowBatcher(PatchelResultTimeStore& store, ForegroundTaskReceiver& receiver, const std::type_info& tag)
        : store_(store), receiver_(receiver), tag_(tag) {}

    void ReceiveRow(const PatchelResultRow& row) override {
        PatchelResultTimeRow converted;
        converted.Patchel = VNTPatchelID{row.SiteID, row.ID};
        converted.Computer = static_cast<ComputerID>(row.ComputerID);
        converted.Result.IsRelevant = row.IsRelevant != 0 ? 1 : 0;
        converted.Result.FirstRelevant = Seconds(row.FirstBecameRelevant);
        converted.Result.LastRelevant = Seconds(row.LastBecameRelevant);
        converted.Result.LastNonRelevant = Seconds(row.LastBecameNonRelevant);
        rows_.push_back(converted);
        if (rows_.size() > kRefreshBatchLimit) Flush();
    }

    void Flush() {
        if (rows_.empty()) return;
        receiver_.Post(std::make_unique<Progress>(store_, std::move(rows_)), tag_);
        rows_ = PatchelResultTimeRows();
    }

private:
    PatchelResultTimeStore& store_;
    ForegroundTaskReceiver& receiver_;
    const std::type_info& tag_;
    PatchelResultTimeRows rows_;
};

}  // namespace

void Task::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    const SQLHDBC handle = connection.GetODBCHandle();
    const auto mark = static_cast<std::uint64_t>(GetDatabaseTimestamp(handle));
    RowBatcher batcher(store_, receiver, typeid(*this));
    GetChangedPatchelResults(handle, batcher, sequence_, mark);
    GetPatchelResultsOfComputers(handle, batcher, mark, pending_);
    batcher.Flush();
    receiver.Post(std::make_unique<Complete>(store_, mark, std::move(pending_)), typeid(*this));
}

}  // namespace PatchelResultTimeRefresh
