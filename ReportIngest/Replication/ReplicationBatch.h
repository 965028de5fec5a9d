#pragma once
// Replicated rows applied many at once: the rows a TableReplicator fetches
// are taken into a batch, and the batch goes to the destination over the
// libpq session beside its connection (ReplicationDestination.h). The rows
// whose key the destination lacks (all of them in a table's first pass) go
// by COPY straight into the table, each drawing its row version as the
// Sequence column's default (Database/RowVersion/README.md); the rows whose
// key it holds go as one statement (one array of values per merge
// parameter) that writes for every row what the table's merge function
// writes for it, stamping the row versions itself
// (Database/Schema/MergeProcedureTable.h). Either way a row written gets a
// new row version and keeps its origin columns, as the merge function would
// write it. One look-up per batch tells the two apart, in the session's
// transaction, so it sees the rows the pass wrote before.
//
// A table that held no row when the pass began (a new server's first
// replication) needs no look-up: the source sends each key of its table once
// (its primary key), so no row of the pass can meet another, and every batch
// goes by COPY. A row that another writer put there meanwhile is refused by
// the table's primary key and fails the pass (rolled back whole; the next
// pass looks its keys up). A key that comes again in the pass ends the
// straight copies: from that batch on, keys are looked up.
//
// For the tables whose merge function has that set-based form and whose
// values are all texts (no bytes columns): Supports says which.
//
// A batch holds two sets of rows: the rows being taken from the source and
// the rows handed over to be applied. TakeInBatches applies a batch on a
// thread of its own while the next one is read, so the source and the
// destination work at once; the source's connection and the destination's
// session are each used by one thread at a time, and a batch is applied only
// once the one before it has been. The COPY text is written as the rows are
// taken, so applying mostly only sends it; and the first batches of a pass
// are small (kFirstRows, doubling up to kMaximumRows), so the destination
// starts writing soon after the source's first page.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Database/Interface/ArrayParameters.h"
#include "Database/Interface/PostgreSQLSession.h"
#include "Database/Queries/Replication/TableReplicator.h"
#include "Sharewell/Threads/Interruptor.h"

struct MergeProcedure;

class ReplicationBatch {
public:
    static bool Supports(const TableReplicator& replicator);

    // Writes to `session`, inside the transaction the caller has open there.
    ReplicationBatch(TableReplicator& replicator, PostgreSQLSession& session);

    // Whether the replicator's current row has the key of a row taken
    // already (then hand over first: every key comes once in a batch); such
    // a key ends the straight copies.
    bool RepeatsKey();
    // Takes the replicator's current row (TableReplicator::TakeRow).
    void Add();
    std::size_t Size() const { return taking_.rows.size(); }
    bool IsFull() const;

    // The rows taken so far become the rows to apply (those applied before
    // are forgotten); the next Add starts a new batch.
    void HandOver();
    // Writes the rows handed over (once); the positions (0-based, in the
    // order they were taken) of the rows the destination applied.
    std::vector<std::size_t> Apply();
    // A row handed over, its values in the replicator's column order.
    const std::vector<std::optional<std::string>>& Row(std::size_t position) const {
        return handedOver_.rows.at(position).values;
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
    // The rows of one batch and what goes to the destination for them.
    struct Rows {
        std::vector<TakenRow> rows;
        CopyTextRows copy;                  // one line per row, for COPY into the table
        std::vector<std::size_t> lineEnds;  // where each row's line ends in copy
        bool lookUp = true;                 // false: every row goes by COPY
        bool applied = false;
    };
    std::string KeyOfCurrentRow() const;
    void StartRows(Rows& rows) const;
    // The rows held already, through the merge statement; the positions it
    // applied, as positions of the batch.
    std::vector<std::size_t> MergeHeldRows(const std::vector<std::size_t>& held);

    TableReplicator& replicator_;
    PostgreSQLSession& session_;
    const MergeProcedure& procedure_;
    std::string statement_;  // the merge of many rows, with libpq's $n parameters
    std::string lookUp_;     // the positions of the rows whose key the table holds
    std::string copy_;       // COPY of the rows into the table
    std::vector<std::size_t> keyColumns_;
    // The table held no row as the pass began, and no key came again yet.
    bool straightCopies_ = false;
    Rows taking_;
    std::unordered_set<std::string> keys_;
    // The current row's key, from RepeatsKey until Add takes the row.
    std::optional<std::string> currentKey_;
    std::size_t bytes_ = 0;
    std::size_t rowLimit_ = kFirstRows;
    Rows handedOver_;
};

// TableReplicator::Run in batches over the destination's session, in one
// transaction there: fetch, take and apply, asking the interruptor at every
// hundredth row taken (a refusal applies the rows taken and ends the loop);
// then the sequences are recorded in the same transaction
// (RecordReplicationSequences) and it commits; when interrupted, StopRequest
// is thrown, otherwise the applied count returned. A failure rolls the
// transaction back: no row of the pass and no sequence stays.
std::uint32_t RunInBatches(TableReplicator& replicator, PostgreSQLSession& session, Interruptor& interruptor);

// The loop of RunInBatches with an apply of the caller's (which calls
// batch.Apply and uses its rows, on the destination's session only); true
// when the interruptor refused. The apply runs on a second thread while the
// next batch is read; every apply has ended when this returns or throws, and
// a failed apply's exception is thrown here.
bool TakeInBatches(TableReplicator& replicator, ReplicationBatch& batch, Interruptor& interruptor,
                   const std::function<void()>& apply);

// TableReplicator::RecordSequences on the session: ends the reading of the
// source and records there the replicator's GetSequencesToRecord.
void RecordReplicationSequences(TableReplicator& replicator, PostgreSQLSession& session, bool complete);
