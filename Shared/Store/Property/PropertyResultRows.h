#pragma once
// The rows that flow from the database (or the SQLite cache) to the
// retrieved-property result store, and the interfaces they flow through.

#include <boost/variant.hpp>

#include <cstdint>
#include <list>
#include <set>
#include <string>

#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Time/ZonedTime.h"

// One result of one computer for one property.
struct PropertyResultRow {
    RetrievedPropertyID Property;
    ComputerID Computer = 0;
    std::uint32_t ResultsCount = 0;
    bool IsFailure = false;
    bool IsPlural = false;
    std::string ResultsText;  // the values, each ended by a line feed
};

// One changed computer, in the order of the query's columns.
struct ComputerChangeRow {
    ComputerID Computer = 0;
    std::uint8_t IsDeleted = 0;
    ZonedTime LastReportTime;  // not used by the cache
};

// A result set: all results of one property (alternative 0) or of one
// computer (alternative 1).
using ResultSetKey = boost::variant<RetrievedPropertyID, ComputerID>;
using ResultSetKeyList = std::list<ResultSetKey>;

inline bool IsPropertyKey(const ResultSetKey& key) { return key.which() == 0; }

// "(SiteID AnalysisID PropertyID)" or the computer's number, for the logs.
std::string DescribeResultSetKey(const ResultSetKey& key);

template <typename Row>
class RowReceiver {
public:
    virtual ~RowReceiver() = default;
    virtual void Begin() {}
    virtual void Receive(const Row& row) = 0;
    virtual void End() {}
};

using PropertyResultReceiver = RowReceiver<PropertyResultRow>;

// Hands every call to two receivers, the first one first.
template <typename Row>
class RowTee2 : public RowReceiver<Row> {
public:
    RowTee2(RowReceiver<Row>& first, RowReceiver<Row>& second) : first_(first), second_(second) {}
    void Begin() override {
        first_.Begin();
        second_.Begin();
    }
    void Receive(const Row& row) override {
        first_.Receive(row);
        second_.Receive(row);
    }
    void End() override {
        first_.End();
        second_.End();
    }

private:
    RowReceiver<Row>& first_;
    RowReceiver<Row>& second_;
};

class ComputersRowReceiver {
public:
    virtual ~ComputersRowReceiver() = default;
    virtual void ReceiveRow(const ComputerChangeRow& row) = 0;
};

// Where the cache reads results: the server database (PropertyResultDatabase)
// or, in tests, anything that gives the same rows.
class PropertyResultDataSource {
public:
    virtual ~PropertyResultDataSource() = default;
    // The source's current (committed) sequence number.
    virtual std::int64_t GetCurrentSequence() = 0;
    // Every row of one result set, to Receive only.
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
