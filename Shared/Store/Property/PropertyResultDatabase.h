#pragma once
// The server database as the source of retrieved-property results: the
// committed row-version mark, all results of one property or one computer,
// the changed computers, and the results changed in a range for the loaded
// result sets. With a user id other than 0 the reads are limited to the
// computers that operator may administer.

#include <cstdint>
#include <memory>

#include "Store/Property/PropertyResultRows.h"

class DatabaseConnection;

class PropertyResultDatabase : public PropertyResultDataSource {
public:
    PropertyResultDatabase(DatabaseConnection& connection, std::int32_t userID)
        : connection_(connection), userID_(userID) {}

    std::int64_t GetCurrentSequence() override;
    void LoadResultSet(const ResultSetKey& key, PropertyResultReceiver& receiver) override;
    std::int64_t FetchComputerChanges(std::int64_t from, std::int64_t to, ComputersRowReceiver& receiver) override;
    void FetchResultChanges(const ResultSetKeyList& keys, std::int64_t from, std::int64_t to,
                            PropertyResultReceiver& receiver) override;
    void LoadComputerResults(const std::set<ComputerID>& computers, PropertyResultReceiver& receiver) override;

private:
    DatabaseConnection& connection_;
    std::int32_t userID_;
};

// The maker the session gives the result store.
std::unique_ptr<PropertyResultDataSource> MakePropertyResultDatabase(DatabaseConnection& connection,
                                                                     std::uint32_t userID);
