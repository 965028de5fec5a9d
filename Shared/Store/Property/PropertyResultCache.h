#pragma once
// The retrieved-property result cache of a session, in the folder
// "PropertyResults" of the session's folder: the Master file (SQLite) lists
// the loaded properties, the known computers and the sequence number up to
// which results were fetched; with a clock above 0 each loaded property also
// gets a file of its own with its complete results, which a later load reads
// instead of the database. The session uses clock 0: no property file is
// written and every load reads the database.
//
// Each operation opens the Master file at its start and closes it at its end;
// SQLite connections are never shared between threads.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>

#include "Database/SQLite/SQLiteWrapper.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Threads/Mutex.h"
#include "Store/Property/CacheBookkeeping.h"
#include "Store/Property/PropertyResultRows.h"

// A cache file holds a number outside the range of its column.
VNT_DECLARE_EXCEPTION(CachedValueOutOfRange, ExceptionPL);

// Opens (creating) a cache file with the cache's pragmas and an unlimited
// busy wait.
SQLite::DatabaseHolder OpenResultCacheFile(const FileLocation& location);

// One property's file and its RESULTS table.
class PropertyResultCache : public PropertyResultReceiver {
public:
    PropertyResultCache(const RetrievedPropertyID& property, const FileLocation& path);

    void BeginTransaction();
    void CommitTransaction();
    // Writes one row (replacing the computer's earlier row).
    void ReceiveRow(const PropertyResultRow& row) override;
    // Every row of the file to the receiver's ReceiveRow.
    void Select(PropertyResultReceiver& receiver);
    void DeleteComputers(const std::set<ComputerID>& computers);

private:
    RetrievedPropertyID property_;
    SQLite::DatabaseHolder database_;
    SQLite::StatementHolder insert_;
};

class PropertyResultMasterCache {
public:
    // The cache folder is `parentFolder` joined with "PropertyResults". Drops
    // every property loaded with a clock below 1, with its file.
    PropertyResultMasterCache(const FileLocation& parentFolder, std::uint32_t clock);
    PropertyResultMasterCache(const PropertyResultMasterCache&) = delete;
    PropertyResultMasterCache& operator=(const PropertyResultMasterCache&) = delete;

    // Sends the rows of one result set to the receiver between one BeginRows
    // and one EndRows, and records the set as loaded.
    void LoadResultSet(const ResultSetKey& key, PropertyResultDataSource& source, PropertyResultReceiver& receiver);
    // Sends every result row that changed since the last update for all
    // loaded result sets, and the complete results of computers that
    // appeared since then (no BeginRows or EndRows). The sequence number stored moves
    // on only when everything went through.
    void Update(PropertyResultDataSource& source, PropertyResultReceiver& receiver);

    // The loaded properties, then the loaded computers.
    ResultSetKeyList ListResultSets(sqlite3* master);
    FileLocation GetResultFilePath(const RetrievedPropertyID& property) const;
    SQLite::DatabaseHolder OpenMaster() const;
    bool IsPropertyCached(sqlite3* master, const RetrievedPropertyID& property);
    void RecordProperty(sqlite3* master, const RetrievedPropertyID& property);

    const FileLocation& GetFolder() const { return folder_; }
    std::uint32_t GetClock() const { return clock_; }

private:
    FileLocation folder_;
    std::uint32_t clock_;
    Mutex loadedComputersLock_;
    std::set<ComputerID> loadedComputers_;
};

// The receiver of one Update: keeps COMPUTERS current and writes the rows of
// properties that have files into them.
class PropertyResultCacher : public PropertyResultReceiver, public ComputersRowReceiver {
public:
    PropertyResultCacher(sqlite3* master, PropertyResultMasterCache& cache);

    void ReceiveRow(const PropertyResultRow& row) override;
    void ReceiveRow(const ComputerRow& row) override;

    std::int64_t GetSequence() { return sequence_.Get(); }
    void SetSequence(std::int64_t sequence) { sequence_.Set(sequence); }
    // The file of a property when it is cached, opened with a transaction
    // begun, once per update; null otherwise.
    PropertyResultCache* GetCache(const RetrievedPropertyID& property);
    void Delete(const std::set<ComputerID>& computers);
    void CommitAll();

    const std::set<ComputerID>& GetNewComputers() const { return newComputers_; }
    const std::set<ComputerID>& GetDeletedComputers() const { return deletedComputers_; }

private:
    sqlite3* master_;
    PropertyResultMasterCache& cache_;
    CachedComputersTable computers_;
    CacheSequenceTable sequence_;
    std::unordered_map<RetrievedPropertyID, std::shared_ptr<PropertyResultCache>> files_;
    std::set<ComputerID> newComputers_;
    std::set<ComputerID> deletedComputers_;
};
