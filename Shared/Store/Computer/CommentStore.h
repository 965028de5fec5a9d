#pragma once
// Every comment on actions, Patchels and computers, by object and row ID,
// kept current by row version; deleted comments stay with their flag set.
// Changes happen on the session's background thread.

#include <cstdint>
#include <map>
#include <memory>

#include "Database/Queries/Computers/Comments.h"
#include "Store/Task/SignalTasks.h"
#include "Store/Task/Tasks.h"

using ActionComments = std::map<ActionID, CommentsByRow>;
using PatchelComments = std::map<VNTPatchelID, CommentsByRow>;
using ComputerComments = std::map<ComputerID, CommentsByRow>;

struct CommentSequences {
    std::uint64_t Actions = 0;
    std::uint64_t Patchels = 0;
    std::uint64_t Computers = 0;
};

class CommentStore {
public:
    CommentStore() = default;
    CommentStore(const CommentStore&) = delete;
    CommentStore& operator=(const CommentStore&) = delete;

    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);
    // Merges the changed comments, stores the sequences; signals when
    // something changed or on the first completion.
    void ProcessRefreshComplete(const ActionComments& actions, const PatchelComments& patchels,
                                const ComputerComments& computers, const CommentSequences& sequences);

    // The object's comments, or an empty map.
    const CommentsByRow& GetActionComments(ActionID action) const;
    const CommentsByRow& GetPatchelComments(const VNTPatchelID& patchel) const;
    const CommentsByRow& GetComputerComments(ComputerID computer) const;

    const ActionComments& GetAllActionComments() const { return actions_; }
    const PatchelComments& GetAllPatchelComments() const { return patchels_; }
    const ComputerComments& GetAllComputerComments() const { return computers_; }
    const CommentSequences& GetSequences() const { return sequences_; }
    bool IsLoaded() const { return loaded_; }
    StoreSignal& GetChangedSignal() { return changed_; }

    // "Comments Store:" of the memory page.
    std::uint64_t EstimateMemoryUse() const;

private:
    ActionComments actions_;
    PatchelComments patchels_;
    ComputerComments computers_;
    CommentSequences sequences_;
    bool loaded_ = false;
    StoreSignal changed_;
};

class CommentStoreRefreshTask : public DatabaseBackgroundTask {
public:
    CommentStoreRefreshTask(DatabaseConnection& connection, CommentStore& store, CommentSequences sequences)
        : DatabaseBackgroundTask(connection), store_(store), sequences_(sequences) {}
    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    CommentStore& store_;
    CommentSequences sequences_;
};
