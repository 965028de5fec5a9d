/*
 * Reads the computers changed since the store's mark and hands them back as foreground tasks.
 * CreateRefreshTask copies the mark into the task, RunOnDatabase collects the rows without
 * touching the store, and the posted Progress and Complete apply them.
 */
#include "Store/Computer/ComputerRefresh.h"

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Queries/Computers/ComputerQueries.h"

std::unique_ptr<DatabaseBackgroundTask> ComputerStore::CreateRefreshTask(DatabaseConnection& connection) {
    return std::make_unique<ComputerRefresh::Task>(connection, *this, sequence_);
}

namespace ComputerRefresh {

namespace {

// Changed report times (whole seconds, UTC) and deletions; a later row of a
// computer overwrites an earlier one.
class ChangeCollector : public ComputersRowReceiver {
public:
    void ReceiveRow(const ComputerRow& row) override {
        const auto computer = static_cast<ComputerID>(row.ComputerID);
        // A deleted row leaves here, before its report time is converted.
        if (row.IsDeleted != 0) {
            deleted.insert(computer);
            return;
        }
        const Instant time = Instant::FromZonedTime(ConvertFromSQLTimeStamp(row.LastReportTime));
        // Rebuilding the time from its whole seconds drops the fraction, so 10:00:00.75 is kept as
        // 10:00:00.
        changed.insert_or_assign(computer, Instant() + TimeInterval::Seconds(time.GetSeconds()));
    }

    ComputerReportTimes changed;
    ComputerSet deleted;
};

}  // namespace

void Task::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    ChangeCollector collector;
    const std::uint64_t mark = FetchComputerChanges(connection.GetODBCHandle(), collector, sequence_, operatorID_);
    if (!collector.changed.empty() || !collector.deleted.empty())
        receiver.Post(std::make_unique<Progress>(store_, std::move(collector.changed), std::move(collector.deleted)),
                      typeid(*this));
    // Posted even when no row changed, so an empty table still marks the store as loaded. It
    // follows Progress so that the mark never runs ahead of the changes it covers.
    receiver.Post(std::make_unique<Complete>(store_, mark), typeid(*this));
}

}  // namespace ComputerRefresh
