#include "Database/Queries/Replication/TableReplicator.h"

#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Log/IgnoredFailure.h"

namespace {

// Rows read from the source's cursor per round trip.
constexpr int kPageRows = 500;
constexpr const char* kCursorName = "vnt_replication_rows";

std::string Trim(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(text.begin());
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The names of a column list, without "T." prefixes.
std::vector<std::string> SplitColumnList(const std::string& list) {
    std::vector<std::string> names;
    std::stringstream stream(list);
    std::string piece;
    while (std::getline(stream, piece, ',')) {
        piece = Trim(piece);
        if (piece.empty()) continue;
        const std::size_t dot = piece.find('.');
        if (dot != std::string::npos) piece = piece.substr(dot + 1);
        names.push_back(piece);
    }
    return names;
}

// format_type's names of the date and time types.
bool IsDateOrTimeType(const std::string& type) {
    return type == "date" || type.rfind("timestamp", 0) == 0 || type.rfind("time ", 0) == 0 ||
           type.rfind("time(", 0) == 0 || type == "time";
}

bool IsAutocommitOn(SQLHDBC connection) {
    SQLULEN value = SQL_AUTOCOMMIT_ON;
    SQLGetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, &value, 0, nullptr);
    return value == SQL_AUTOCOMMIT_ON;
}

void SetAutocommit(SQLHDBC connection, bool on) {
    SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                      SQL_IS_INTEGER);
}

}  // namespace

TableReplicator::TableReplicator(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                 ReplicationServerID destinationID, std::string tableName, std::string columnList)
    : source_(source),
      destination_(destination),
      sourceID_(sourceID),
      destinationID_(destinationID),
      tableName_(std::move(tableName)),
      columnList_(std::move(columnList)) {
    // The database of the lower server ID first, so that two servers
    // replicating one table from each other meet at the same lock.
    if (sourceID_ < destinationID_) {
        sharedLock_ = ReplicationLock::Shared(source_, tableName_);
        exclusiveLock_ = ReplicationLock::Exclusive(destination_, tableName_);
    } else {
        exclusiveLock_ = ReplicationLock::Exclusive(destination_, tableName_);
        sharedLock_ = ReplicationLock::Shared(source_, tableName_);
    }
    try {
        LookUpColumns();
        const std::vector<std::string> types = LookUpMergeParameterTypes();
        if (types.size() != columns_.size() + 2) {
            throw ExceptionPL("The merge function of " + tableName_ + " takes " + std::to_string(types.size()) +
                              " parameters, not " + std::to_string(columns_.size() + 2) + ".");
        }
        writeText_ = "{? = call replicate_" + tableName_ + "(";
        for (std::size_t index = 0; index < types.size(); ++index) {
            writeText_ += (index == 0 ? "?::" : ", ?::") + types[index];
        }
        writeText_ += ")}";
        write_ = std::make_unique<ODBCStatement>(destination_);
        write_->Prepare(writeText_);
        values_.resize(columns_.size());
        OpenCursor();
    } catch (...) {
        CloseCursor();
        exclusiveLock_.reset();
        sharedLock_.reset();
        throw;
    }
}

TableReplicator::~TableReplicator() {
    CloseCursor();
    write_.reset();
    exclusiveLock_.reset();
    sharedLock_.reset();
}

void TableReplicator::LookUpColumns() {
    // The types as the source stores them; a column the table lacks is
    // looked for in VERSIONS (the first version the source's action-site
    // content rows are returned with).
    const std::vector<std::string> names = SplitColumnList(columnList_);
    ODBCStatement statement(source_);
    ODBCParameters parameters(statement);
    parameters.Text(tableName_);
    statement.ExecuteDirect(
        "select lower(a.attname), format_type(a.atttypid, a.atttypmod), (a.atttypid = 'bytea'::regtype)::int, "
        "(c.relname <> 'versions')::int "
        "from pg_catalog.pg_attribute a join pg_catalog.pg_class c on c.oid = a.attrelid "
        "where a.attrelid in (to_regclass(lower(?)), to_regclass('versions')) and a.attnum > 0 "
        "and not a.attisdropped");
    ODBCColumnReader reader(statement);
    std::map<std::string, Column> own;
    std::map<std::string, Column> versions;
    while (reader.Fetch()) {
        Column column;
        const std::string name = reader.Text();
        column.type = reader.Text();
        column.binary = reader.Integer() != 0;
        const bool fromTable = reader.Integer() != 0;
        (fromTable ? own : versions)[name] = column;
    }
    if (own.empty()) throw ExceptionPL("The source database has no table " + tableName_ + ".");
    for (const std::string& name : names) {
        auto found = own.find(Lower(name));
        if (found == own.end()) {
            found = versions.find(Lower(name));
            if (found == versions.end()) throw ExceptionPL(tableName_ + " has no column " + name + ".");
        }
        Column column = found->second;
        column.name = name;
        columns_.push_back(column);
    }
}

std::vector<std::string> TableReplicator::LookUpMergeParameterTypes() {
    ODBCStatement statement(destination_);
    ODBCParameters parameters(statement);
    parameters.Text("replicate_" + Lower(tableName_));
    statement.ExecuteDirect(
        "select format('%I.%I', n.nspname, t.typname) "
        "from unnest((select p.proargtypes::oid[] from pg_catalog.pg_proc p where p.oid = to_regproc(?))) "
        "with ordinality as a(type, position) "
        "join pg_catalog.pg_type t on t.oid = a.type join pg_catalog.pg_namespace n on n.oid = t.typnamespace "
        "order by a.position");
    ODBCColumnReader reader(statement);
    std::vector<std::string> types;
    while (reader.Fetch()) types.push_back(reader.Text());
    if (types.empty()) throw ExceptionPL("The destination database has no merge function for " + tableName_ + ".");
    return types;
}

void TableReplicator::OpenCursor() {
    // A cursor lives in a transaction: the caller's when the source is in
    // manual-commit mode (a site lock), else one of our own that only reads.
    if (IsAutocommitOn(source_)) {
        SetAutocommit(source_, false);
        ownSourceTransaction_ = true;
    }
    std::string record = "OriginServerID smallint, OriginSequence bigint";
    std::string selection = "OriginServerID, OriginSequence";
    std::string fields;
    for (const Column& column : columns_) {
        const std::string name = "\"" + Lower(column.name) + "\"";
        record += ", " + name + " " + column.type;
        // Dates and times come as the server's own text: the driver would
        // parse them and print them again, at a cost per value, to the same
        // instant the merge's cast reads.
        selection += ", " + name + (IsDateOrTimeType(column.type) ? "::text" : "");
        fields += (fields.empty() ? "" : ", ") + name;
    }
    // Without bytes columns, the row's values come as one text, the server's
    // record of them (ParseRecordText): one value for the driver to hand
    // over instead of one per column, which costs the driver far more than
    // the parse.
    readsRecords_ = std::none_of(columns_.begin(), columns_.end(), [](const Column& column) { return column.binary; });
    if (readsRecords_) selection = "OriginServerID, OriginSequence, ROW(" + fields + ")::text";
    // Table and column names come from this program's own lists and the
    // catalogue, the server ID is a number; nothing else enters the text.
    std::string text = std::string("DECLARE ") + kCursorName + " NO SCROLL CURSOR FOR SELECT " + selection +
                       " FROM replicate_getRows('" + tableName_ + "'::varchar, '" + columnList_ + "'::varchar, " +
                       std::to_string(destinationID_) + "::smallint) AS (" + record + ")";
    for (char c : tableName_ + columnList_) {
        if (c == '\'' || c == '\\' || c == ';') throw ExceptionPL("Invalid replication column list.");
    }
    ExecuteSQLStatement(source_, text);
    cursorOpen_ = true;
}

bool TableReplicator::FetchPage() {
    page_ = std::make_unique<ODBCStatement>(source_);
    page_->ExecuteDirect("FETCH FORWARD " + std::to_string(kPageRows) + " FROM " + kCursorName);
    return true;
}

bool TableReplicator::FetchRow() {
    if (rowPending_) throw ExceptionPL("A replicated row was fetched and not written.");
    if (exhausted_) return false;
    for (;;) {
        if (!page_) FetchPage();
        if (page_->Fetch()) break;
        // The page is used up; an empty page ends the rows.
        const bool wasEmpty = !pageHasRows_;
        page_.reset();
        pageHasRows_ = false;
        if (wasEmpty) {
            exhausted_ = true;
            return false;
        }
    }
    pageHasRows_ = true;
    ODBCColumnReader reader(*page_);
    // The reader starts at column 1 for this row (the page statement fetched it).
    originServerID_ = static_cast<ReplicationServerID>(reader.SmallInteger(1));
    originSequence_ = reader.BigInteger(2);
    if (readsRecords_) {
        if (!ParseRecordText(reader.Text(3), values_))
            throw ExceptionPL("The source sent a row of " + tableName_ + " that does not read as its columns.");
    } else {
        for (std::size_t index = 0; index < columns_.size(); ++index) {
            const auto column = static_cast<SQLUSMALLINT>(index + 3);
            values_[index] = columns_[index].binary ? reader.OptionalBytes(column) : reader.OptionalText(column);
        }
    }
    rowPending_ = true;
    return true;
}

bool TableReplicator::WriteRow() {
    if (!rowPending_) throw ExceptionPL("No replicated row to write.");
    write_->ResetParameters();
    std::int32_t result = 0;
    SQLLEN resultIndicator = 0;
    ODBCParameters parameters(*write_);
    parameters.BindIntegerResult(result, resultIndicator);
    for (std::size_t index = 0; index < columns_.size(); ++index) {
        if (columns_[index].binary) {
            parameters.Bytes(values_[index]);
        } else if (values_[index]) {
            parameters.LongText(std::string_view(*values_[index]));
        } else {
            parameters.LongText(std::nullopt);
        }
    }
    parameters.SmallInteger(static_cast<std::int16_t>(originServerID_));
    parameters.BigInteger(originSequence_);
    write_->Execute();
    write_->CloseCursor();
    // The row is done: its origin counts towards the sequences recorded.
    rowPending_ = false;
    std::uint64_t& highest = highest_[originServerID_];
    highest = std::max(highest, static_cast<std::uint64_t>(originSequence_));
    const bool applied = resultIndicator != SQL_NULL_DATA && result != 0;
    if (applied) ++applied_;
    return applied;
}

void TableReplicator::TakeRow() {
    if (!rowPending_) throw ExceptionPL("No replicated row to take.");
    rowPending_ = false;
    std::uint64_t& highest = highest_[originServerID_];
    highest = std::max(highest, static_cast<std::uint64_t>(originSequence_));
}

std::uint32_t TableReplicator::Run(Interruptor& interruptor) {
    bool stopped = false;
    while (!stopped && FetchRow()) {
        WriteRow();
        if (applied_ % 100 == 0) {
            try {
                interruptor.Check();
            } catch (...) {
                stopped = true;
            }
        }
    }
    RecordSequences(!stopped);
    if (stopped) throw StopRequest();
    return applied_;
}

std::vector<std::pair<ReplicationServerID, std::uint64_t>> TableReplicator::GetSequencesToRecord(bool complete) const {
    std::vector<std::pair<ReplicationServerID, std::uint64_t>> marks;
    for (const auto& [origin, sequence] : highest_) {
        if (complete || origin == sourceID_) marks.emplace_back(origin, sequence);
    }
    return marks;
}

void TableReplicator::RecordSequences(bool complete) {
    CloseCursor();
    const auto marks = GetSequencesToRecord(complete);
    if (marks.empty()) return;
    ODBCStatement statement(destination_);
    statement.Prepare("{call update_replicationSequence( ?, ?, ?, ? )}");
    for (const auto& [origin, sequence] : marks) {
        statement.ResetParameters();
        ODBCParameters parameters(statement);
        parameters.Text(tableName_, 128);
        parameters.SmallInteger(static_cast<std::int16_t>(origin));
        parameters.SmallInteger(static_cast<std::int16_t>(destinationID_));
        parameters.BigInteger(static_cast<std::int64_t>(sequence));
        statement.Execute();
        statement.CloseCursor();
    }
}

std::size_t TableReplicator::FindColumn(const std::string& name) const {
    for (std::size_t index = 0; index < columns_.size(); ++index) {
        if (Lower(columns_[index].name) == Lower(name)) return index;
    }
    throw ExceptionPL(tableName_ + " is replicated without the column " + name + ".");
}

void TableReplicator::CloseCursor() noexcept {
    page_.reset();
    if (!cursorOpen_ && !ownSourceTransaction_) return;
    try {
        if (cursorOpen_) ExecuteSQLStatement(source_, std::string("CLOSE ") + kCursorName);
    } catch (const ODBCException&) {
        // In a transaction of its own the rollback below drops the cursor too.
        if (!ownSourceTransaction_) LogIgnoredFailure("Could not close the replication cursor of " + tableName_);
    }
    cursorOpen_ = false;
    if (ownSourceTransaction_) {
        ownSourceTransaction_ = false;
        try {
            // The transaction only read; ending it also drops a failed cursor.
            RollbackODBCTransaction(source_);
        } catch (...) {
            SetAutocommit(source_, true);
        }
    }
}

bool ParseRecordText(std::string_view text, std::vector<std::optional<std::string>>& values) {
    // The server writes "(a,,\"b c\")": fields between commas, nothing for
    // NULL, a field quoted when it is empty or holds a quote, backslash,
    // parenthesis, comma or space, with quotes and backslashes inside
    // doubled. Read as the server reads it back: a backslash takes the next
    // character as it is, "" inside quotes is one quote.
    std::size_t position = 0;
    if (text.empty() || text[position++] != '(') return false;
    for (std::size_t field = 0; field < values.size(); ++field) {
        if (field > 0 && (position >= text.size() || text[position++] != ',')) return false;
        if (position >= text.size()) return false;
        if (text[position] == ',' || text[position] == ')') {
            values[field].reset();
            continue;
        }
        std::string value;
        bool quoted = false;
        for (;;) {
            if (position >= text.size()) return false;
            const char c = text[position];
            if (c == '\\') {
                if (position + 1 >= text.size()) return false;
                value += text[position + 1];
                position += 2;
            } else if (c == '"') {
                if (quoted && position + 1 < text.size() && text[position + 1] == '"') {
                    value += '"';
                    position += 2;
                } else {
                    quoted = !quoted;
                    ++position;
                }
            } else if (!quoted && (c == ',' || c == ')')) {
                break;
            } else {
                // The run up to the next character that means something.
                const std::size_t end = text.find_first_of(quoted ? "\"\\" : "\"\\,)", position);
                if (end == std::string_view::npos) return false;
                value.append(text.substr(position, end - position));
                position = end;
            }
        }
        values[field] = std::move(value);
    }
    return position + 1 == text.size() && text[position] == ')';
}

std::optional<std::int64_t> ReadReplicationSequence(SQLHDBC connection, const std::string& tableName,
                                                    ReplicationServerID originID, ReplicationServerID destinationID) {
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    parameters.Text(tableName);
    parameters.SmallInteger(static_cast<std::int16_t>(originID));
    parameters.SmallInteger(static_cast<std::int16_t>(destinationID));
    statement.ExecuteDirect(
        "select Sequence from REPLICATION_SEQUENCES where TableName = ?::citext and SrcServerID = ? and "
        "DstServerID = ?");
    ODBCColumnReader reader(statement);
    if (!reader.Fetch()) return std::nullopt;
    return reader.OptionalBigInteger();
}
