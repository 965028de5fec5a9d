#include "ReportIngest/Replication/ReplicationBatch.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <future>

#include "Database/Schema/MergeProcedureTable.h"
#include "ReportIngest/Queries/CopyMergeWriting.h"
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

// "3,1,2": 1-based positions from the server, 0-based.
std::vector<std::size_t> ParsePositions(const std::optional<std::string>& text) {
    std::vector<std::size_t> positions;
    if (!text) return positions;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(text->find(',', start), text->size());
        std::size_t value = 0;
        const auto [rest, error] = std::from_chars(text->data() + start, text->data() + end, value);
        if (error != std::errc() || rest != text->data() + end || value == 0)
            throw ExceptionPL("Unexpected row positions from the destination.");
        positions.push_back(value - 1);
        if (end == text->size()) return positions;
        start = end + 1;
    }
}

// The statement's ODBC markers (?) as libpq's numbered parameters; the
// statement has no other question marks.
std::string NumberParameters(const std::string& statement) {
    std::string numbered;
    int next = 0;
    for (const char c : statement) {
        if (c == '?')
            numbered += "$" + std::to_string(++next);
        else
            numbered += c;
    }
    return numbered;
}

// The texts of a key's values compare without regard to case, as the citext
// key columns do (MergeBatchStatement compares them so).
std::string LookUpStatement(const MergeProcedure& procedure) {
    const std::vector<MergeParameter> parameters = MergeParameters(procedure);
    std::string arrays, names, match;
    int number = 0;
    for (const std::string& name : SplitMergeNames(procedure.key)) {
        for (const MergeParameter& parameter : parameters) {
            if (parameter.name != name) continue;
            const std::string separator = number == 0 ? "" : ", ";
            arrays += separator + "$" + std::to_string(++number) + "::" + parameter.type + "[]";
            names += separator + parameter.name;
            match += (match.empty() ? "" : " AND ") + std::string("t.") + parameter.column + " = u." + parameter.name +
                     (parameter.type == "varchar" ? "::citext" : "");
        }
    }
    return "SELECT string_agg(u.n::text, ',') FROM unnest(" + arrays + ") WITH ORDINALITY AS u(" + names +
           ", n) WHERE EXISTS (SELECT 1 FROM " + procedure.table + " t WHERE " + match + ")";
}

// The columns in the merge function's parameter order, the origin columns
// last; Sequence is left to its default.
std::string CopyStatement(const MergeProcedure& procedure) {
    std::string columns;
    for (const MergeParameter& parameter : MergeParameters(procedure)) {
        columns += (columns.empty() ? "" : ", ") + parameter.column;
    }
    return std::string("COPY ") + procedure.table + " (" + columns + ") FROM STDIN";
}

constexpr const char* kRecordSequence =
    "SELECT update_replicationSequence($1::varchar, $2::smallint, $3::smallint, $4::bigint)";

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

ReplicationBatch::ReplicationBatch(TableReplicator& replicator, PostgreSQLSession& session)
    : replicator_(replicator),
      session_(session),
      procedure_(ProcedureOf(replicator)),
      statement_(NumberParameters(MergeBatchStatement(procedure_))),
      lookUp_(LookUpStatement(procedure_)),
      copy_(CopyStatement(procedure_)) {
    if (!Supports(replicator)) throw ExceptionPL("No set-based merge for " + replicator.GetTableName() + ".");
    // The replicator's columns are the merge function's parameters in call
    // order, so the key's parameters name the key's columns.
    const std::vector<MergeParameter> parameters = MergeParameters(procedure_);
    for (const std::string& name : SplitMergeNames(procedure_.key)) {
        for (std::size_t index = 0; index < replicator.GetColumnCount(); ++index) {
            if (Lower(parameters[index].name) == Lower(name)) keyColumns_.push_back(index);
        }
    }
    StartRows(taking_);
    straightCopies_ =
        session_.QueryValue(std::string("SELECT (NOT EXISTS (SELECT 1 FROM ") + procedure_.table + "))::int") == "1";
}

void ReplicationBatch::StartRows(Rows& rows) const {
    rows.rows.clear();
    rows.copy.Clear();
    rows.lineEnds.clear();
    rows.applied = false;
}

std::string ReplicationBatch::KeyOfCurrentRow() const {
    // Texts compare without regard to case, as the citext key columns do.
    std::string key;
    for (std::size_t column : keyColumns_) {
        const std::optional<std::string>& value = replicator_.GetValue(column);
        if (value) {
            key += 'v';
            for (const char c : *value) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            key += 'n';
        }
        key += '\x1f';
    }
    return key;
}

bool ReplicationBatch::RepeatsKey() {
    currentKey_ = KeyOfCurrentRow();
    const bool repeats = keys_.count(*currentKey_) != 0;
    if (repeats) straightCopies_ = false;
    return repeats;
}

bool ReplicationBatch::IsFull() const { return taking_.rows.size() >= rowLimit_ || bytes_ >= kMaximumBytes; }

void ReplicationBatch::Add() {
    keys_.insert(currentKey_ ? std::move(*currentKey_) : KeyOfCurrentRow());
    currentKey_.reset();
    const std::size_t columns = replicator_.GetColumnCount();
    TakenRow row;
    row.values.reserve(columns);
    for (std::size_t column = 0; column < columns; ++column) {
        const std::optional<std::string>& value = replicator_.GetValue(column);
        if (value)
            taking_.copy.AddText(*value);
        else
            taking_.copy.AddNull();
        bytes_ += value ? value->size() + 3 : 4;
        row.values.push_back(value);
    }
    row.originServerID = replicator_.GetOriginServerID();
    row.originSequence = replicator_.GetOriginSequence();
    taking_.copy.AddInteger(row.originServerID);
    taking_.copy.AddInteger(row.originSequence);
    taking_.copy.EndRow();
    taking_.lineEnds.push_back(taking_.copy.Data().size());
    replicator_.TakeRow();
    taking_.rows.push_back(std::move(row));
}

void ReplicationBatch::HandOver() {
    std::swap(handedOver_, taking_);
    handedOver_.lookUp = !straightCopies_;
    StartRows(taking_);
    keys_.clear();
    bytes_ = 0;
    rowLimit_ = std::min(rowLimit_ * 2, kMaximumRows);
}

std::vector<std::size_t> ReplicationBatch::Apply() {
    std::vector<std::size_t> applied;
    if (handedOver_.rows.empty() || handedOver_.applied) return applied;
    handedOver_.applied = true;
    const std::size_t count = handedOver_.rows.size();

    // Which keys the table holds as the batch begins; every key comes once
    // in a batch, so the rows copied below cannot meet the rows merged.
    std::vector<std::size_t> held;
    if (handedOver_.lookUp) {
        std::vector<ArrayLiteral> arrays(keyColumns_.size());
        for (const TakenRow& row : handedOver_.rows) {
            for (std::size_t k = 0; k < keyColumns_.size(); ++k) {
                const std::optional<std::string>& value = row.values[keyColumns_[k]];
                if (value)
                    arrays[k].AddText(*value);
                else
                    arrays[k].AddNull();
            }
        }
        PostgreSQLSession::Row keys;
        for (ArrayLiteral& array : arrays) keys.emplace_back(array.Finish());
        const std::vector<PostgreSQLSession::Row> found = session_.Query(lookUp_, keys);
        held = ParsePositions(found.empty() || found.front().empty() ? std::nullopt : found.front().front());
    }

    // The others go by COPY straight into the table, each line as it was
    // written when the row was taken.
    std::vector<bool> isHeld(count, false);
    for (std::size_t position : held) isHeld.at(position) = true;
    for (std::size_t position = 0; position < count; ++position) {
        if (!isHeld[position]) applied.push_back(position);
    }
    if (held.empty()) {
        session_.CopyIn(copy_, handedOver_.copy.Data());
    } else if (!applied.empty()) {
        std::string lines;
        const std::string& data = handedOver_.copy.Data();
        for (std::size_t position : applied) {
            const std::size_t start = position == 0 ? 0 : handedOver_.lineEnds[position - 1];
            lines.append(data, start, handedOver_.lineEnds[position] - start);
        }
        session_.CopyIn(copy_, lines);
    }
    if (!held.empty()) {
        const std::vector<std::size_t> merged = MergeHeldRows(held);
        applied.insert(applied.end(), merged.begin(), merged.end());
    }
    std::sort(applied.begin(), applied.end());
    replicator_.CountApplied(static_cast<std::uint32_t>(applied.size()));
    return applied;
}

std::vector<std::size_t> ReplicationBatch::MergeHeldRows(const std::vector<std::size_t>& held) {
    const std::size_t columns = replicator_.GetColumnCount();
    std::vector<ArrayLiteral> arrays(columns + 2);
    for (std::size_t position : held) {
        const TakenRow& row = handedOver_.rows.at(position);
        for (std::size_t column = 0; column < columns; ++column) {
            if (row.values[column])
                arrays[column].AddText(*row.values[column]);
            else
                arrays[column].AddNull();
        }
        arrays[columns].AddInteger(row.originServerID);
        arrays[columns + 1].AddInteger(row.originSequence);
    }
    PostgreSQLSession::Row parameters;
    for (ArrayLiteral& array : arrays) parameters.emplace_back(array.Finish());
    session_.Execute(kStampRowsByStatement);
    const std::vector<PostgreSQLSession::Row> result = session_.Query(statement_, parameters);
    session_.Execute(kStampRowsByTrigger);
    std::vector<std::size_t> applied;
    for (std::size_t index :
         ParsePositions(result.empty() || result.front().empty() ? std::nullopt : result.front().front())) {
        applied.push_back(held.at(index));
    }
    return applied;
}

void RecordReplicationSequences(TableReplicator& replicator, PostgreSQLSession& session, bool complete) {
    replicator.FinishReading();
    for (const auto& [origin, sequence] : replicator.GetSequencesToRecord(complete)) {
        session.Query(kRecordSequence, {replicator.GetTableName(), std::to_string(origin),
                                        std::to_string(replicator.GetDestinationID()), std::to_string(sequence)});
    }
}

std::uint32_t RunInBatches(TableReplicator& replicator, PostgreSQLSession& session, Interruptor& interruptor) {
    PostgreSQLTransaction transaction(session);
    BeginCopyMergeTransaction(session);
    ReplicationBatch batch(replicator, session);
    const bool stopped = TakeInBatches(replicator, batch, interruptor, [&batch] { batch.Apply(); });
    RecordReplicationSequences(replicator, session, !stopped);
    transaction.Commit();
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
