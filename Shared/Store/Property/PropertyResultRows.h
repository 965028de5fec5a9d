#pragma once
// What flows from the database (or the SQLite cache) to the retrieved-
// property result store: the database layer's result rows and computer rows
// (a row's text is valid during the call only), the keys of result sets,
// and the source the cache reads through.

#include <cstdint>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Database/Queries/Computers/ComputerQueries.h"
#include "Database/Queries/Results/PropertyResults.h"

// A result set: all results of one property (alternative 0) or of one
// computer (alternative 1).
using ResultSetKey = PropertyResultKey;
using ResultSetKeyList = std::vector<ResultSetKey>;
using PropertyResultReceiver = PropertyResultRowReceiver;

inline RetrievedPropertyID GetRowProperty(const PropertyResultRow& row) {
    return RetrievedPropertyID{row.SiteID, row.AnalysisID, row.PropertyID};
}

// "(SiteID AnalysisID PropertyID)" or the computer's number, for the logs.
std::string DescribeResultSetKey(const ResultSetKey& key);

// Hands every call to two receivers, the first one first.
class PropertyResultTee : public PropertyResultRowReceiver {
public:
    PropertyResultTee(PropertyResultRowReceiver& first, PropertyResultRowReceiver& second)
        : first_(first), second_(second) {}
    void BeginRows() override {
        first_.BeginRows();
        second_.BeginRows();
    }
    void ReceiveRow(const PropertyResultRow& row) override {
        first_.ReceiveRow(row);
        second_.ReceiveRow(row);
    }
    void EndRows() override {
        first_.EndRows();
        second_.EndRows();
    }

private:
    PropertyResultRowReceiver& first_;
    PropertyResultRowReceiver& second_;
};

// Where the cache reads results: the server database (PropertyResultDatabase)
// or, in tests, anything that gives the same rows.
class PropertyResultDataSource {
public:
    virtual ~PropertyResultDataSource() = default;
    // The source's current (committed) sequence number.
    virtual std::int64_t GetCurrentSequence() = 0;
    // Every row of one result set, to ReceiveRow only.
    virtual void LoadResultSet(const ResultSetKey& key, PropertyResultReceiver& receiver) = 0;
    // Every computer changed after `from`; returns the sequence up to which it
    // read. A `from` of 0 means from the beginning.
    virtual std::int64_t FetchComputerChanges(std::int64_t from, std::int64_t to, ComputersRowReceiver& receiver) = 0;
    // Every result row changed after `from` up to `to` that belongs to one of
    // the listed sets (nothing for an empty list).
    virtual void FetchResultChanges(const ResultSetKeyList& keys, std::int64_t from, std::int64_t to,
                                    PropertyResultReceiver& receiver) = 0;
    // LoadResultSet of each computer, in ascending order.
    virtual void LoadComputerResults(const std::set<ComputerID>& computers, PropertyResultReceiver& receiver);
};
