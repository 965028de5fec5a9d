/*
 * Serves retrieved-property results from SQLite files and keeps those files in step with a data
 * source. A load looks the property up in the Master file, then reads either the property's own
 * file or the source; in the second case a tee can write the rows to a new file while the receiver
 * gets them. An update asks the source for what changed between the stored and the current
 * sequence number and sends it through PropertyResultCacher, which tracks computers and opens
 * property files on demand. Files are completed before Master names them, and the sequence number
 * is stored after the fetches.
 */
#include "Store/Property/PropertyResultCache.h"

#include <limits>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Log/PerformanceScope.h"

namespace {

// The largest signed 32-bit number. SQLite takes its busy timeout as an int of milliseconds, so
// this is the longest wait it can express, about 24.8 days.
constexpr std::int64_t kUnlimitedBusyMilliseconds = 2147483647;

// Accepts both the signed and the unsigned reading of a 32-bit column, so -1 and 4294967295 return
// the same bits, while 4294967296 throws. Callers cast the result back to signed.
std::uint32_t CheckedColumn32(sqlite3_stmt* statement, int column) {
    const std::int64_t value = SQLite::ColumnInt64(statement, column);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::uint32_t>::max())
        throw CachedValueOutOfRange("SQLite integer value out of range");
    return static_cast<std::uint32_t>(value);
}

// The statement must select SiteID, AnalysisID and PropertyID as its first three columns, in that
// order.
RetrievedPropertyID PropertyOfRow(sqlite3_stmt* statement) {
    RetrievedPropertyID property;
    property.SiteID = SQLite::ColumnInt(statement, 0);
    property.AnalysisID = SQLite::ColumnInt(statement, 1);
    property.PropertyID = SQLite::ColumnInt(statement, 2);
    return property;
}

// Fills parameters 1 to 3; SQLite counts parameters from 1 but columns from 0. Further parameters,
// such as the clock in RecordProperty, start at 4.
void BindProperty(sqlite3_stmt* statement, const RetrievedPropertyID& property) {
    SQLite::BindInt(statement, 1, property.SiteID);
    SQLite::BindInt(statement, 2, property.AnalysisID);
    SQLite::BindInt(statement, 3, property.PropertyID);
}

// Keeps minus signs out of file names: an id of -1 becomes "4294967295".
std::string Unsigned(std::int32_t value) { return FormatUnsignedDecimal(static_cast<std::uint32_t>(value)); }

}  // namespace

SQLite::DatabaseHolder OpenResultCacheFile(const FileLocation& location) {
    SQLite::DatabaseHolder database =
        SQLite::OpenDatabase(location.GetSystemPath(), TimeInterval::Milliseconds(kUnlimitedBusyMilliseconds));
    // Takes effect only while the database is still empty; an existing file keeps its page size.
    SQLite::Execute(database.get(), "pragma page_size = 4096");
    // Counted in pages and held per connection, so it is set at each open: 2000 pages of 4096
    // bytes are about 8 MB.
    SQLite::Execute(database.get(), "pragma cache_size = 2000");
    // SQLite no longer waits for the disk at a commit. Committed data outlives a crash of the
    // process, but not necessarily a power failure.
    SQLite::Execute(database.get(), "pragma synchronous = off");
    return database;
}

// ---- One property's file ----

PropertyResultCache::PropertyResultCache(const RetrievedPropertyID& property, const FileLocation& path)
    : property_(property), database_(OpenResultCacheFile(path)) {
    // ComputerID as primary key allows one row per computer, which is what makes the "replace" in
    // ReceiveRow overwrite. An existing table keeps its rows.
    SQLite::Execute(database_.get(),
                    "create table if not exists RESULTS (     ComputerID INTEGER NOT NULL PRIMARY KEY,      IsFailure "
                    "INTEGER NOT NULL,     IsPlural INTEGER NOT NULL,     ResultsCount INTEGER NOT NULL,     "
                    "ResultsText TEXT  )");
}

// Groups the following writes into one commit; otherwise SQLite commits each row separately.
// Closing the connection without CommitTransaction rolls them back.
void PropertyResultCache::BeginTransaction() { SQLite::Execute(database_.get(), "begin transaction"); }

void PropertyResultCache::CommitTransaction() { SQLite::Execute(database_.get(), "commit transaction"); }

void PropertyResultCache::ReceiveRow(const PropertyResultRow& row) {
    // Prepared at the first row and reused for later ones, so a file that is only read never
    // prepares it.
    if (!insert_)
        insert_ =
            SQLite::Prepare(database_.get(),
                            "replace into RESULTS ( ComputerID, IsFailure, IsPlural, ResultsCount, ResultsText ) "
                            "values               (          ?,         ?,        ?,            ?,           ? ) ");
    SQLite::BindInt(insert_.get(), 1, row.ComputerID);
    SQLite::BindInt(insert_.get(), 2, row.IsFailure ? 1 : 0);
    SQLite::BindInt(insert_.get(), 3, row.IsPlural ? 1 : 0);
    SQLite::BindInt(insert_.get(), 4, static_cast<std::int32_t>(row.ResultsCount));
    // The length is passed along, so the text needs no terminator. It is valid only during this
    // call, which is why the insert runs before returning.
    SQLite::BindText(insert_.get(), 5, row.ResultsText.begin, static_cast<int>(row.ResultsText.size()));
    ExecuteOnce(insert_.get());
}

// Calls ReceiveRow only; BeginRows and EndRows are left to LoadResultSet.
void PropertyResultCache::Select(PropertyResultReceiver& receiver) {
    PerformanceScope scope("PropertyResultCache::Select");
    SQLite::StatementHolder select = SQLite::Prepare(
        database_.get(), "select ComputerID, ResultsCount, IsFailure, IsPlural, ResultsText from RESULTS");
    SQLite::Cursor cursor(select.get());
    while (cursor.Step() == SQLITE_ROW) {
        PropertyResultRow row;
        // The file does not store these three ids, since all its rows belong to one property.
        row.SiteID = property_.SiteID;
        row.AnalysisID = property_.AnalysisID;
        row.PropertyID = property_.PropertyID;
        row.ComputerID = static_cast<std::int32_t>(CheckedColumn32(select.get(), 0));
        row.ResultsCount = static_cast<std::int32_t>(CheckedColumn32(select.get(), 1));
        row.IsFailure = SQLite::ColumnInt64(select.get(), 2) != 0;
        row.IsPlural = SQLite::ColumnInt64(select.get(), 3) != 0;
        std::string text = SQLite::ColumnText(select.get(), 4);
        // Cuts the text at its first NUL. Without one, find returns npos, the largest size, and
        // min keeps the full length.
        text.resize(std::min(text.size(), text.find('\0')));
        // The row only points into `text`, which ends with this pass of the loop, so a receiver
        // must copy what it wants to keep.
        row.ResultsText = ConstData(text);
        receiver.ReceiveRow(row);
    }
}

// A computer without a row in this file is no error; its delete simply matches nothing.
void PropertyResultCache::DeleteComputers(const std::set<ComputerID>& computers) {
    SQLite::StatementHolder remove = SQLite::Prepare(database_.get(), "delete from RESULTS where ComputerID = ?");
    for (ComputerID computer : computers) {
        SQLite::BindInt(remove.get(), 1, static_cast<std::int32_t>(computer));
        ExecuteOnce(remove.get());
    }
}

// ---- The Master file ----

PropertyResultMasterCache::PropertyResultMasterCache(const FileLocation& parentFolder, std::uint32_t clock)
    : folder_(FileLocation::FileLocationJoin(parentFolder, "PropertyResults")), clock_(clock) {
    SQLite::DatabaseHolder master = OpenMaster();
    SQLite::Execute(master.get(),
                    "create table if not exists PROPERTIES (     SiteID INTEGER NOT NULL,     AnalysisID INTEGER NOT "
                    "NULL,     PropertyID INTEGER NOT NULL,     Clock INTEGER NOT NULL )");
    // The unique index lets "replace into" in RecordProperty overwrite a property's row. Without
    // it each load would add another row and the property would be listed repeatedly.
    SQLite::Execute(
        master.get(),
        "create unique index if not exists pk_properties on PROPERTIES ( SiteID, AnalysisID, PropertyID ) ");
    {
        // The inner block ends the select before the delete below changes the same table.
        SQLite::StatementHolder stale =
            SQLite::Prepare(master.get(), "select SiteID, AnalysisID, PropertyID from PROPERTIES where Clock < 1 ");
        SQLite::Cursor cursor(stale.get());
        // Files go before their rows: if this is interrupted, the rows are still there and the
        // next start tries again.
        while (cursor.Step() == SQLITE_ROW)
            DeleteFileOrDirectoryIfPresent(GetResultFilePath(PropertyOfRow(stale.get())));
    }
    SQLite::Execute(master.get(), "delete from PROPERTIES where Clock < 1 ");
}

// Each call gives a new connection, closed when the caller drops the holder. The folder comes
// first because SQLite creates a missing file but not a missing folder.
SQLite::DatabaseHolder PropertyResultMasterCache::OpenMaster() const {
    EnsureDirectoryExists(folder_);
    return OpenResultCacheFile(FileLocation::FileLocationJoin(folder_, "Master"));
}

// Property (3 4 1) gives "3/4/1" below the cache folder. The two folders are created as a side
// effect, even when the caller only wants to delete the file.
FileLocation PropertyResultMasterCache::GetResultFilePath(const RetrievedPropertyID& property) const {
    const FileLocation siteFolder = FileLocation::FileLocationJoin(folder_, Unsigned(property.SiteID));
    EnsureDirectoryExists(siteFolder);
    const FileLocation analysisFolder = FileLocation::FileLocationJoin(siteFolder, Unsigned(property.AnalysisID));
    EnsureDirectoryExists(analysisFolder);
    return FileLocation::FileLocationJoin(analysisFolder, Unsigned(property.PropertyID));
}

// Being listed is not enough: a property recorded with clock 0 has no file written for it and does
// not count as cached.
bool PropertyResultMasterCache::IsPropertyCached(sqlite3* master, const RetrievedPropertyID& property) {
    SQLite::StatementHolder count = SQLite::Prepare(master,
                                                    "select count(*) from PROPERTIES where SiteID     = ?   and "
                                                    "AnalysisID = ?   and PropertyID = ?   and Clock      "
                                                    "> 0 ");
    BindProperty(count.get(), property);
    SQLite::Cursor cursor(count.get());
    if (cursor.Step() != SQLITE_ROW) throw SQLite::ScalarResultExpected();
    const std::int64_t found = SQLite::ColumnInt64(count.get(), 0);
    // A count yields exactly one row, so a second step must report the end.
    if (cursor.Step() != SQLITE_DONE) throw SQLite::ScalarResultExpected();
    return found > 0;
}

void PropertyResultMasterCache::RecordProperty(sqlite3* master, const RetrievedPropertyID& property) {
    SQLite::StatementHolder record = SQLite::Prepare(
        master,
        "replace into PROPERTIES ( SiteID, AnalysisID, PropertyID, Clock ) values                  (      ?,          "
        "?,          ?,     ? ) ");
    BindProperty(record.get(), property);
    // Bound as 64 bits so that a clock above 2147483647 stays positive and still passes the "Clock
    // > 0" test.
    SQLite::BindInt64(record.get(), 4, clock_);
    ExecuteOnce(record.get());
}

// Properties come from Master and can outlast this object; computers come from memory, in
// ascending order, and are forgotten with it.
ResultSetKeyList PropertyResultMasterCache::ListResultSets(sqlite3* master) {
    ResultSetKeyList keys;
    {
        SQLite::StatementHolder list =
            SQLite::Prepare(master, "select SiteID, AnalysisID, PropertyID from PROPERTIES ");
        SQLite::Cursor cursor(list.get());
        while (cursor.Step() == SQLITE_ROW) keys.emplace_back(PropertyOfRow(list.get()));
    }
    MutexLock lock(loadedComputersLock_);
    for (ComputerID computer : loadedComputers_) keys.emplace_back(computer);
    return keys;
}

// Computer sets are read from the source each time; only properties can have files. If the source
// throws, the receiver gets no EndRows.
void PropertyResultMasterCache::LoadResultSet(const ResultSetKey& key, PropertyResultDataSource& source,
                                              PropertyResultReceiver& receiver) {
    PerformanceScope scope("PropertyResultMasterCache::LoadResultSet");
    SQLite::DatabaseHolder master = OpenMaster();
    receiver.BeginRows();
    if (const RetrievedPropertyID* property = std::get_if<RetrievedPropertyID>(&key)) {
        if (IsPropertyCached(master.get(), *property)) {
            // A hit also moves the property's Clock to the current one, for example from 2 to 5.
            RecordProperty(master.get(), *property);
            PropertyResultCache file(*property, GetResultFilePath(*property));
            file.Select(receiver);
        } else {
            // Removes a file left by a load that ended before Master was committed, so old rows
            // cannot mix with the new ones.
            DeleteFileOrDirectoryIfPresent(GetResultFilePath(*property));
            // Covers the whole load, so that the property is recorded for good only once the
            // source has delivered all rows.
            SQLite::Transaction transaction(master.get());
            RecordProperty(master.get(), *property);
            // With clock 0 the property is still recorded, because Update fetches changes only for
            // listed sets.
            if (clock_ == 0) {
                source.LoadResultSet(key, receiver);
            } else {
                PropertyResultCache file(*property, GetResultFilePath(*property));
                file.BeginTransaction();
                PropertyResultTee tee(receiver, file);
                source.LoadResultSet(key, tee);
                // The file is committed before Master, so a committed Master row with a positive
                // clock does not point to a half-written file.
                file.CommitTransaction();
            }
            transaction.Commit();
        }
    } else {
        {
            // The lock covers the insert only and is released before the source is read. The
            // computer stays listed even if that load throws.
            MutexLock lock(loadedComputersLock_);
            loadedComputers_.insert(std::get<ComputerID>(key));
        }
        source.LoadResultSet(key, receiver);
    }
    receiver.EndRows();
}

void PropertyResultMasterCache::Update(PropertyResultDataSource& source, PropertyResultReceiver& receiver) {
    PerformanceScope scope("PropertyResultMasterCache::Update");
    SQLite::DatabaseHolder master = OpenMaster();
    PropertyResultCacher cacher(master.get(), *this);
    // Read before anything is fetched: a result committed later has a higher number and falls to
    // the next update.
    const std::int64_t to = source.GetCurrentSequence();
    const std::int64_t from = cacher.GetSequence();
    PropertyResultTee tee(cacher, receiver);
    // Computers go first, and to the cacher alone, because the steps below need its sets of new
    // and deleted computers.
    source.FetchComputerChanges(from, to, cacher);
    source.FetchResultChanges(ListResultSets(master.get()), from, to, tee);
    // At the first update every computer is new, so loading their results would fetch everything;
    // only the computers and the sequence are recorded.
    if (from != 0) {
        // A new computer may have results older than `from`, which the change query above leaves
        // out.
        source.LoadComputerResults(cacher.GetNewComputers(), tee);
        // Deleting comes last, so it also removes rows that this update has just written for a
        // deleted computer.
        cacher.Delete(cacher.GetDeletedComputers());
    }
    // A throw in a step above skips this, and the next update starts from the old number again.
    cacher.SetSequence(to);
    cacher.CommitAll();
}

// ---- The receiver of one update ----

PropertyResultCacher::PropertyResultCacher(sqlite3* master, PropertyResultMasterCache& cache)
    : master_(master), cache_(cache), computers_(master), sequence_(master), files_(100) {}

// A computer enters a set only if the table call returns true, so deleting an unknown computer
// triggers no work in the files.
void PropertyResultCacher::ReceiveRow(const ComputerRow& row) {
    const auto computer = static_cast<ComputerID>(row.ComputerID);
    if (row.IsDeleted == 0) {
        if (computers_.Insert(computer)) newComputers_.insert(computer);
    } else {
        if (computers_.Delete(computer)) deletedComputers_.insert(computer);
    }
}

// A null entry is stored too, so Master is asked once per property and update. The pointer belongs
// to files_ and is valid until CommitAll clears it.
PropertyResultCache* PropertyResultCacher::GetCache(const RetrievedPropertyID& property) {
    auto found = files_.find(property);
    if (found == files_.end()) {
        std::shared_ptr<PropertyResultCache> file;
        if (cache_.IsPropertyCached(master_, property)) {
            file = std::make_shared<PropertyResultCache>(property, cache_.GetResultFilePath(property));
            file->BeginTransaction();
        }
        found = files_.emplace(property, std::move(file)).first;
    }
    return found->second.get();
}

// Rows of properties without a file are dropped here; the tee in Update still passes them to the
// other receiver.
void PropertyResultCacher::ReceiveRow(const PropertyResultRow& row) {
    if (PropertyResultCache* file = GetCache(GetRowProperty(row))) file->ReceiveRow(row);
}

// Goes through all cached properties, opening files that had no changes in this update, since any
// of them may hold rows of these computers.
void PropertyResultCacher::Delete(const std::set<ComputerID>& computers) {
    if (computers.empty()) return;
    PerformanceScope scope("PropertyResultCacher::Delete");
    for (const ResultSetKey& key : cache_.ListResultSets(master_)) {
        const RetrievedPropertyID* property = std::get_if<RetrievedPropertyID>(&key);
        if (property == nullptr) continue;
        if (PropertyResultCache* file = GetCache(*property)) file->DeleteComputers(computers);
    }
}

// Each file has its own transaction and is committed separately; clearing the map then closes
// them. If the update throws earlier, the files close uncommitted and SQLite rolls them back.
void PropertyResultCacher::CommitAll() {
    for (auto& [property, file] : files_)
        if (file) file->CommitTransaction();
    files_.clear();
}
