/*
 * Keeps the comments on actions, patchels and computers up to date by merging in those changed
 * since the last refresh. A refresh task fetches all three kinds from the database and posts them
 * as one foreground task, whose Run hands them to ProcessRefreshComplete. The sequences travel
 * along this path too, so the next task created starts from where this one ended.
 */
#include "Store/Computer/CommentStore.h"

#include "Database/Interface/DatabaseConnection.h"

namespace {

// Returns a reference in either case: an object without comments gets a shared empty map, and the
// lookup adds no entry for it.
template <typename Key>
const CommentsByRow& CommentsOf(const std::map<Key, CommentsByRow>& map, const Key& key) {
    static const CommentsByRow none;
    auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

// Merges row by row and removes nothing. If rows 1 and 2 are stored and 2 and 3 arrive, 1 stays, 2
// is replaced and 3 is added.
template <typename Key>
void Merge(std::map<Key, CommentsByRow>& stored, const std::map<Key, CommentsByRow>& changed) {
    for (const auto& [object, comments] : changed)
        for (const auto& [row, comment] : comments) stored[object].insert_or_assign(row, comment);
}

// Adds a fixed cost per object and 60 per comment to the text lengths. One action with one comment
// of 10 characters by a user name of 4 gives 44 + 60 + 14 = 118.
template <typename Key>
std::uint64_t MemoryOf(const std::map<Key, CommentsByRow>& map, std::uint64_t perObject) {
    std::uint64_t bytes = 0;
    for (const auto& [object, comments] : map) {
        bytes += perObject;
        for (const auto& [row, comment] : comments) bytes += 60 + comment.Text.size() + comment.UserName.size();
    }
    return bytes;
}

// Owns the fetched comments until it runs, but holds the store by reference, so the store must
// still exist then.
class CommentStoreRefreshComplete : public ForegroundTask {
public:
    CommentStoreRefreshComplete(CommentStore& store, ActionComments actions, PatchelComments patchels,
                                ComputerComments computers, CommentSequences sequences)
        : store_(store),
          actions_(std::move(actions)),
          patchels_(std::move(patchels)),
          computers_(std::move(computers)),
          sequences_(sequences) {}
    void Run() override {
        // Only comments changed since the last refresh arrive.
        changed_ = !store_.IsLoaded() || !actions_.empty() || !patchels_.empty() || !computers_.empty();
        store_.ProcessRefreshComplete(actions_, patchels_, computers_, sequences_);
    }
    bool ChangedStores() const override { return changed_; }

private:
    CommentStore& store_;
    ActionComments actions_;
    PatchelComments patchels_;
    ComputerComments computers_;
    CommentSequences sequences_;
    bool changed_ = true;
};

}  // namespace

std::unique_ptr<DatabaseBackgroundTask> CommentStore::CreateRefreshTask(DatabaseConnection& connection) {
    return std::make_unique<CommentStoreRefreshTask>(connection, *this, sequences_);
}

void CommentStore::ProcessRefreshComplete(const ActionComments& actions, const PatchelComments& patchels,
                                          const ComputerComments& computers, const CommentSequences& sequences) {
    Merge(actions_, actions);
    Merge(patchels_, patchels);
    Merge(computers_, computers);
    // Taken over after the merges, so the stored sequences do not run ahead of the comments held.
    sequences_ = sequences;
    const bool wasLoaded = loaded_;
    // Set before the signal, so a listener that asks finds the store loaded. The old value is kept
    // because the first refresh signals even when it brings no comments.
    loaded_ = true;
    if (!wasLoaded || !actions.empty() || !patchels.empty() || !computers.empty()) changed_();
}

const CommentsByRow& CommentStore::GetActionComments(ActionID action) const { return CommentsOf(actions_, action); }
const CommentsByRow& CommentStore::GetPatchelComments(const VNTPatchelID& patchel) const {
    return CommentsOf(patchels_, patchel);
}
const CommentsByRow& CommentStore::GetComputerComments(ComputerID computer) const {
    return CommentsOf(computers_, computer);
}

std::uint64_t CommentStore::EstimateMemoryUse() const {
    return MemoryOf(actions_, 44) + MemoryOf(patchels_, 48) + MemoryOf(computers_, 44);
}

void CommentStoreRefreshTask::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    const SQLHDBC handle = connection.GetODBCHandle();
    ActionComments actions;
    PatchelComments patchels;
    ComputerComments computers;
    FetchActionComments(handle, actions, sequences_.Actions);
    FetchPatchelComments(handle, patchels, sequences_.Patchels);
    FetchComputerComments(handle, computers, sequences_.Computers);
    // Posted only after all three fetches, so the store takes in the three kinds in one step. The
    // maps are moved and are not used here again.
    receiver.Post(std::make_unique<CommentStoreRefreshComplete>(store_, std::move(actions), std::move(patchels),
                                                                std::move(computers), sequences_),
                  typeid(*this));
}
