#include "ReportIngest/Replication/ReplicationBatch.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <future>

#include "Database/Interface/ArrayParameters.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/MergeProcedureTable.h"
#include "Sharewell/Base/Exceptions.h"

namespace {

const MergeProcedure& ProcedureOf(const TableReplicator& replicator) {
    const MergeProcedure* procedure = FindMergeProcedure(replicator.GetTableName());
    if (!procedure) throw ExceptionPL("No set-based merge for " + replicator.GetTableName() + ".");
    return *procedure;
}

bool HasSetBasedMerge(const MergeProcedure& procedure) {
    return *procedure.insertExtra == 0 && *procedure.onApplied == 0 && *procedure.key != 0;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "3,1,2": the 1-based positions the batch statement applied, 0-based.
std::vector<std::size_t> ParsePositions(const std::string& text) {
    std::vector<std::size_t> positions;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        std::size_t value = 0;
        const auto [rest, error] = std::from_chars(text.data() + start, text.data() + end, value);
        if (error != std::errc() || rest != text.data() + end || value == 0)
            throw ExceptionPL("Unexpected applied positions from the batch statement.");
        positions.push_back(value - 1);
        if (end == text.size()) return positions;
        start = end + 1;
    }
}

}  // namespace

bool ReplicationBatch::Supports(const TableReplicator& replicator) {
    const MergeProcedure* procedure = FindMergeProcedure(replicator.GetTableName());
    if (!procedure || !HasSetBasedMerge(*procedure)) return false;
    if (MergeParameters(*procedure).size() != replicator.GetColumnCount() + 2) return false;
    for (std::size_t column = 0; column < replicator.GetColumnCount(); ++column) {
        if (replicator.IsBinaryColumn(column)) return false;
    }
    return true;
}

ReplicationBatch::ReplicationBatch(TableReplicator& replicator)
    : replicator_(replicator), procedure_(ProcedureOf(replicator)), statement_(MergeBatchStatement(procedure_)) {
    if (!Supports(replicator)) throw ExceptionPL("No set-based merge for " + replicator.GetTableName() + ".");
    // The replicator's columns are the merge function's parameters in call
    // order, so the key's parameters name the key's columns.
    const std::vector<MergeParameter> parameters = MergeParameters(procedure_);
    for (const std::string& name : SplitMergeNames(procedure_.key)) {
        for (std::size_t index = 0; index < replicator.GetColumnCount(); ++index) {
            if (Lower(parameters[index].name) == Lower(name)) keyColumns_.push_back(index);
        }
    }
    arrays_.resize(replicator.GetColumnCount() + 2);
}

std::string ReplicationBatch::KeyOfCurrentRow() const {
    // Texts compare without regard to case, as the citext key columns do.
    std::string key;
    for (std::size_t column : keyColumns_) {
        const std::optional<std::string>& value = replicator_.GetValue(column);
        key += value ? "v" + Lower(*value) : "n";
        key += '\x1f';
    }
    return key;
}

bool ReplicationBatch::RepeatsKey() const {
    currentKey_ = KeyOfCurrentRow();
    return keys_.count(*currentKey_) != 0;
}

bool ReplicationBatch::IsFull() const { return rows_.size() >= rowLimit_ || bytes_ >= kMaximumBytes; }

void ReplicationBatch::Add() {
    keys_.insert(currentKey_ ? std::move(*currentKey_) : KeyOfCurrentRow());
    currentKey_.reset();
    const std::size_t columns = replicator_.GetColumnCount();
    TakenRow row;
    row.values.reserve(columns);
    for (std::size_t column = 0; column < columns; ++column) {
        const std::optional<std::string>& value = replicator_.GetValue(column);
        if (value)
            arrays_[column].AddText(*value);
        else
            arrays_[column].AddNull();
        bytes_ += value ? value->size() + 3 : 4;
        row.values.push_back(value);
    }
    row.originServerID = replicator_.GetOriginServerID();
    row.originSequence = replicator_.GetOriginSequence();
    arrays_[columns].AddInteger(row.originServerID);
    arrays_[columns + 1].AddInteger(row.originSequence);
    replicator_.TakeRow();
    rows_.push_back(std::move(row));
}

void ReplicationBatch::HandOver() {
    handedOver_ = std::move(rows_);
    rows_.clear();
    handedOverArrays_.swap(arrays_);
    arrays_.assign(replicator_.GetColumnCount() + 2, ArrayLiteral());
    keys_.clear();
    bytes_ = 0;
    rowLimit_ = std::min(rowLimit_ * 2, kMaximumRows);
}

std::vector<std::size_t> ReplicationBatch::Apply() {
    std::vector<std::size_t> applied;
    // Once per hand-over: the literals are gone after they were sent.
    if (handedOver_.empty() || handedOverArrays_.empty()) return applied;
    const SQLHDBC destination = replicator_.GetDestination();
    // The statement stamps its rows itself, after the transaction has
    // registered as a writer; the trigger leaves them alone meanwhile.
    // Each row is looked up by its key, at the cost of the batch, not of the
    // table: no hash or merge join reads the whole table. The transaction's
    // own settings are put back after the statement.
    // One round trip: the registration (when the transaction has none yet)
    // and the settings, whose earlier values are read before they change.
    std::string restore = "SELECT set_config('vnt_rowversion.stamped', 'off', true)";
    {
        ODBCStatement statement(destination);
        statement.ExecuteDirect(
            "SELECT current_setting('enable_hashjoin'), current_setting('enable_mergejoin'), (SELECT count(*) FROM "
            "(SELECT rowversion_register() WHERE current_setting('vnt_rowversion.registered', true) IS DISTINCT FROM "
            "'on') r), set_config('vnt_rowversion.stamped', 'on', true), set_config('enable_hashjoin', 'off', true), "
            "set_config('enable_mergejoin', 'off', true)");
        ODBCColumnReader reader(statement);
        if (reader.Fetch()) {
            for (const char* setting : {"enable_hashjoin", "enable_mergejoin"}) {
                const std::string value = reader.Text() == "off" ? "off" : "on";
                restore += std::string(", set_config('") + setting + "', '" + value + "', true)";
            }
        }
    }
    {
        ODBCStatement statement(destination);
        ODBCParameters parameters(statement);
        for (ArrayLiteral& array : handedOverArrays_) parameters.LongText(std::string_view(array.Finish()));
        handedOverArrays_.clear();
        statement.ExecuteDirect(statement_);
        ODBCColumnReader reader(statement);
        if (reader.Fetch()) {
            const std::optional<std::string> positions = reader.OptionalText();
            if (positions) applied = ParsePositions(*positions);
        }
    }
    ExecuteSQLStatement(destination, restore);
    std::sort(applied.begin(), applied.end());
    replicator_.CountApplied(static_cast<std::uint32_t>(applied.size()));
    return applied;
}

std::uint32_t RunInBatches(TableReplicator& replicator, Interruptor& interruptor) {
    ReplicationBatch batch(replicator);
    const bool stopped = TakeInBatches(replicator, batch, interruptor, [&batch] { batch.Apply(); });
    replicator.RecordSequences(!stopped);
    if (stopped) throw StopRequest();
    return replicator.GetAppliedCount();
}

bool TakeInBatches(TableReplicator& replicator, ReplicationBatch& batch, Interruptor& interruptor,
                   const std::function<void()>& apply) {
    // At most one apply runs, on a thread of its own; the rows taken meanwhile
    // wait for it to end before they are handed over. The future's
    // destructor waits too, so nothing uses the destination after a throw.
    std::future<void> applying;
    const auto handOver = [&] {
        if (applying.valid()) applying.get();
        batch.HandOver();
        applying = std::async(std::launch::async, apply);
    };
    std::uint64_t taken = 0;
    bool stopped = false;
    while (!stopped && replicator.FetchRow()) {
        if (batch.RepeatsKey()) handOver();
        batch.Add();
        if (++taken % 100 == 0) {
            try {
                interruptor.Check();
            } catch (...) {
                stopped = true;
            }
        }
        if (!stopped && batch.IsFull()) handOver();
    }
    if (batch.Size() != 0) handOver();
    if (applying.valid()) applying.get();
    return stopped;
}
