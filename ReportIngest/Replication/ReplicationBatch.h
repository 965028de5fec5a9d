#pragma once
// Replicated rows applied many at once: the rows a TableReplicator fetches
// are taken into a batch, and the batch goes to the destination as one
// statement (one array of values per merge parameter) that writes for every
// row what the table's merge function writes for it, stamping the row
// versions itself (Database/Schema/MergeProcedureTable.h). One round trip
// and one statement for thousands of rows, where the function took one of
// each per row.
//
// For the tables whose merge function has that set-based form and whose
// values are all texts (no bytes columns): Supports says which.
//
// A batch holds two sets of rows: the rows being taken from the source and
// the rows handed over to be applied. TakeInBatches applies a batch on a
// thread of its own while the next one is read, so the source and the
// destination connection work at once; each connection is used by one
// thread at a time, and a batch is applied only once the one before it has
// been. The statement's array parameters are written as the rows are
// taken, so applying only sends them; and the first batches of a pass are
// small (kFirstRows, doubling up to kMaximumRows), so the destination starts
// writing soon after the source's first page.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Database/Interface/ArrayParameters.h"
#include "Database/Queries/Replication/TableReplicator.h"
#include "Sharewell/Threads/Interruptor.h"

struct MergeProcedure;

class ReplicationBatch {
public:
    static bool Supports(const TableReplicator& replicator);

    explicit ReplicationBatch(TableReplicator& replicator);

    // Whether the replicator's current row has the key of a row taken
    // already (then hand over first: every key comes once in a statement).
    bool RepeatsKey() const;
    // Takes the replicator's current row (TableReplicator::TakeRow).
    void Add();
    std::size_t Size() const { return rows_.size(); }
    bool IsFull() const;

    // The rows taken so far become the rows to apply (those applied before
    // are forgotten); the next Add starts a new batch.
    void HandOver();
    // Writes the rows handed over; the positions (0-based, in the order they
    // were taken) of the rows the destination applied.
    std::vector<std::size_t> Apply();
    // A row handed over, its values in the replicator's column order.
    const std::vector<std::optional<std::string>>& Row(std::size_t position) const {
        return handedOver_.at(position).values;
    }

    static constexpr std::size_t kFirstRows = 500;
    static constexpr std::size_t kMaximumRows = 5000;
    static constexpr std::size_t kMaximumBytes = 8u << 20;

private:
    struct TakenRow {
        std::vector<std::optional<std::string>> values;
        std::int64_t originServerID = 0;
        std::int64_t originSequence = 0;
    };
    std::string KeyOfCurrentRow() const;

    TableReplicator& replicator_;
    const MergeProcedure& procedure_;
    std::string statement_;
    std::vector<std::size_t> keyColumns_;
    std::vector<TakenRow> rows_;
    std::vector<ArrayLiteral> arrays_;  // the rows' values, one literal per merge parameter
    std::unordered_set<std::string> keys_;
    // The current row's key, from RepeatsKey until Add takes the row.
    mutable std::optional<std::string> currentKey_;
    std::size_t bytes_ = 0;
    std::size_t rowLimit_ = kFirstRows;
    std::vector<TakenRow> handedOver_;
    std::vector<ArrayLiteral> handedOverArrays_;
};

// TableReplicator::Run in batches: fetch, take and apply, asking the
// interruptor at every hundredth row taken (a refusal applies the rows taken
// and ends the loop); then the sequences are recorded and, when interrupted,
// StopRequest is thrown; otherwise the applied count returned.
std::uint32_t RunInBatches(TableReplicator& replicator, Interruptor& interruptor);

// The loop of RunInBatches with an apply of the caller's (which calls
// batch.Apply and uses its rows, on the destination connection only); true
// when the interruptor refused. The apply runs on a second thread while the
// next batch is read; every apply has ended when this returns or throws, and
// a failed apply's exception is thrown here.
bool TakeInBatches(TableReplicator& replicator, ReplicationBatch& batch, Interruptor& interruptor,
                   const std::function<void()>& apply);
