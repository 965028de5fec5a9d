/*
 * Answers the cache's requests by passing them to the database layer's query functions over one
 * connection, with the user id added to each result or computer query. It keeps no rows: they go
 * straight from the query to the receiver.
 */
#include "Store/Property/PropertyResultDatabase.h"

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseVersion.h"

std::int64_t PropertyResultDatabase::GetCurrentSequence() { return GetDatabaseTimestamp(connection_.GetODBCHandle()); }

void PropertyResultDatabase::LoadResultSet(const ResultSetKey& key, PropertyResultReceiver& receiver) {
    GetPropertyResultsOf(connection_.GetODBCHandle(), userID_, receiver, key);
}

// `to` is ignored, so the rows may include computers changed after it. An update that stores `to`
// can meet those again next time.
std::int64_t PropertyResultDatabase::FetchComputerChanges(std::int64_t from, std::int64_t,
                                                          ComputersRowReceiver& receiver) {
    // The query reads the committed mark itself and returns it.
    return static_cast<std::int64_t>(
        ::FetchComputerChanges(connection_.GetODBCHandle(), receiver, static_cast<std::uint64_t>(from), userID_));
}

void PropertyResultDatabase::FetchResultChanges(const ResultSetKeyList& keys, std::int64_t from, std::int64_t to,
                                                PropertyResultReceiver& receiver) {
    // The query takes the receiver before the range and the keys last, unlike this method.
    GetChangedPropertyResults(connection_.GetODBCHandle(), userID_, receiver, static_cast<std::uint64_t>(from),
                              static_cast<std::uint64_t>(to), keys);
}

// Replaces the base class's load per computer with one call for the whole set.
void PropertyResultDatabase::LoadComputerResults(const std::set<ComputerID>& computers,
                                                 PropertyResultReceiver& receiver) {
    GetPropertyResultsOfComputers(connection_.GetODBCHandle(), userID_, receiver, computers);
}

// The source keeps a reference to the connection, which must outlive it.
std::unique_ptr<PropertyResultDataSource> MakePropertyResultDatabase(DatabaseConnection& connection,
                                                                     std::uint32_t userID) {
    return std::make_unique<PropertyResultDatabase>(connection, static_cast<std::int32_t>(userID));
}
