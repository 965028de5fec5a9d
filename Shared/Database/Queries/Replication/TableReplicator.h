#pragma once
// Moving the rows of one table from a source server database into a
// destination: the destination pulls the rows it does not have yet (the
// source's replicate_getRows), applies each with the table's merge function
// ("replicate_" + table name, which decides whether the row overwrites, is
// inserted or is skipped) and records per origin server how far it has
// received the table (update_replicationSequence).
//
// A replicator lives for one pass over one table. Construction takes the
// table's replication locks (shared on the source, exclusive on the
// destination, the database of the lower server ID first, neither waiting),
// looks the value types up in both catalogues and opens the selection on the
// source as a server-side cursor read in pages, so a large table is never held
// in memory whole. Destruction closes the cursor and releases the exclusive
// lock, then the shared one.
//
// Values travel in their exact text form (dates and times as the server
// prints them, bytea as bytes) and are cast to the merge function's
// parameter types in the call, so timestamps keep their fractions and
// doubles every digit.

#include <sql.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Locks/ReplicationLock.h"
#include "Database/Queries/Replication/ReplicationGraph.h"
#include "Sharewell/Threads/Interruptor.h"

class TableReplicator {
public:
    // tableName: as the merge function is named after it ("REPLICATION_SERVERS");
    // columnList: the columns asked of the source, in the merge function's
    // parameter order ("ServerID, DNS, URL, ..."; a "T." prefix is allowed).
    // Lock refusals and ODBC failures throw; a lock already taken is released.
    TableReplicator(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                    ReplicationServerID destinationID, std::string tableName, std::string columnList);
    TableReplicator(const TableReplicator&) = delete;
    TableReplicator& operator=(const TableReplicator&) = delete;
    virtual ~TableReplicator();

    // The common row loop: fetch, apply, and every 100 applied rows (0
    // included) ask the interruptor; a refusal of the interruptor ends the
    // loop after the current row. Then the sequences are recorded and, when
    // interrupted, StopRequest is thrown; otherwise the applied count returned.
    std::uint32_t Run(Interruptor& interruptor);

    // The next source row; false after the last. The row's origin counts
    // towards the sequences recorded once it has been written.
    bool FetchRow();
    // Applies the current row with the merge function; true when the
    // destination applied it.
    bool WriteRow();
    // Takes the current row for a statement of the caller's that writes
    // many rows at once (and counts them with CountApplied): from here on the
    // row counts as written, so the caller writes it before the sequences
    // are recorded, in the same transaction.
    void TakeRow();
    void CountApplied(std::uint32_t rows) { applied_ += rows; }

    // Ends the reading of the source and writes on the destination
    // connection the sequences GetSequencesToRecord gives.
    void RecordSequences(bool complete = true);
    // Per origin, the highest sequence of the rows written (or taken), as
    // recorded at the end of a pass. After an interruption (complete false)
    // only the source's own: they come in the order of their sequences, so
    // nothing below the recorded one is left behind; the origins of forwarded
    // rows keep their earlier marks and those rows come again.
    std::vector<std::pair<ReplicationServerID, std::uint64_t>> GetSequencesToRecord(bool complete) const;
    // Ends the reading of the source (its cursor and the transaction that
    // held it) before other statements run there; RecordSequences does too.
    void FinishReading() noexcept { CloseCursor(); }

    // The current row: the k-th column of the list (0-based), text or bytes;
    // std::nullopt for NULL. SetValue changes what WriteRow sends.
    const std::optional<std::string>& GetValue(std::size_t column) const { return values_.at(column); }
    void SetValue(std::size_t column, std::optional<std::string> value) { values_.at(column) = std::move(value); }
    std::size_t FindColumn(const std::string& name) const;
    std::size_t GetColumnCount() const { return columns_.size(); }
    bool IsBinaryColumn(std::size_t column) const { return columns_.at(column).binary; }
    ReplicationServerID GetOriginServerID() const { return originServerID_; }
    std::int64_t GetOriginSequence() const { return originSequence_; }
    std::uint32_t GetAppliedCount() const { return applied_; }

    const std::string& GetTableName() const { return tableName_; }
    SQLHDBC GetSource() const { return source_; }
    SQLHDBC GetDestination() const { return destination_; }
    ReplicationServerID GetSourceID() const { return sourceID_; }
    ReplicationServerID GetDestinationID() const { return destinationID_; }

private:
    struct Column {
        std::string name;     // as in the list, without "T."
        std::string type;     // the source's type, for the cursor's record
        bool binary = false;  // bytea: read and sent as bytes
    };

    void LookUpColumns();
    std::vector<std::string> LookUpMergeParameterTypes();
    void OpenCursor();
    bool FetchPage();
    void CloseCursor() noexcept;

    SQLHDBC source_;
    SQLHDBC destination_;
    ReplicationServerID sourceID_;
    ReplicationServerID destinationID_;
    std::string tableName_;
    std::string columnList_;
    std::vector<Column> columns_;

    std::unique_ptr<ReplicationLock> sharedLock_;
    std::unique_ptr<ReplicationLock> exclusiveLock_;
    // The source's transaction that holds the cursor, when the source was in
    // autocommit mode (else the caller's transaction holds it).
    bool ownSourceTransaction_ = false;
    bool cursorOpen_ = false;
    bool readsRecords_ = false;  // each row's values as one record text
    std::unique_ptr<ODBCStatement> page_;
    bool pageHasRows_ = false;
    bool exhausted_ = false;
    std::unique_ptr<ODBCStatement> write_;
    std::string writeText_;

    ReplicationServerID originServerID_ = 0;
    std::int64_t originSequence_ = 0;
    bool rowPending_ = false;
    std::vector<std::optional<std::string>> values_;
    std::uint32_t applied_ = 0;
    std::map<ReplicationServerID, std::uint64_t> highest_;
};

// The values of a record's text form as the server writes it ("(1,,\"a b\")"),
// one per element of values (NULL for an empty field without quotes); false
// when the text is not a record of that many fields.
bool ParseRecordText(std::string_view text, std::vector<std::optional<std::string>>& values);

// The row versions recorded on the destination for (table, origin,
// destination) pairs: "Sequence" of REPLICATION_SEQUENCES, or none.
std::optional<std::int64_t> ReadReplicationSequence(SQLHDBC connection, const std::string& tableName,
                                                    ReplicationServerID originID, ReplicationServerID destinationID);
