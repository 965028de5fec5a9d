#pragma once
// For the tests of the result cache and store: a result data source over
// rows kept in memory, with the database's semantics (each row carries the
// sequence at which it last changed), and a receiver that collects rows.

#include <atomic>
#include <memory>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Store/Property/PropertyResultRows.h"

// A result row that owns its text, with the fields' old names.
struct MemoryResultRow {
    RetrievedPropertyID Property;
    ComputerID Computer = 0;
    std::uint32_t ResultsCount = 0;
    bool IsFailure = false;
    bool IsPlural = false;
    std::string ResultsText;  // the values, each ended by a line feed

    // The database layer's row over this one (valid while this one lives).
    PropertyResultRow View() const {
        PropertyResultRow row;
        row.SiteID = Property.SiteID;
        row.AnalysisID = Property.AnalysisID;
        row.PropertyID = Property.PropertyID;
        row.ComputerID = static_cast<std::int32_t>(Computer);
        row.ResultsCount = static_cast<std::int32_t>(ResultsCount);
        row.IsFailure = IsFailure;
        row.IsPlural = IsPlural;
        row.ResultsText = ConstData(ResultsText);
        return row;
    }
    static MemoryResultRow From(const PropertyResultRow& row) {
        return MemoryResultRow{GetRowProperty(row),
                               static_cast<ComputerID>(row.ComputerID),
                               static_cast<std::uint32_t>(row.ResultsCount),
                               row.IsFailure,
                               row.IsPlural,
                               row.ResultsText.ToString()};
    }
};

class MemoryResultSource : public PropertyResultDataSource {
public:
    struct Computer {
        ComputerID id;
        bool deleted;
        std::int64_t sequence;
    };
    struct Result {
        MemoryResultRow row;
        std::int64_t sequence;
    };

    std::int64_t GetCurrentSequence() override { return current; }
    void LoadResultSet(const ResultSetKey& key, PropertyResultReceiver& receiver) override {
        ++loads;
        if (failLoads) throw ExceptionPL("database gone");
        for (const Result& result : results)
            if (InSet(key, result.row)) receiver.ReceiveRow(result.row.View());
    }
    std::int64_t FetchComputerChanges(std::int64_t from, std::int64_t, ComputersRowReceiver& receiver) override {
        for (const Computer& computer : computers) {
            if (from == 0 ? computer.deleted : computer.sequence <= from) continue;
            receiver.ReceiveRow(
                ComputerRow{static_cast<std::int32_t>(computer.id), static_cast<std::uint8_t>(computer.deleted), {}});
        }
        return current;
    }
    void FetchResultChanges(const ResultSetKeyList& keys, std::int64_t from, std::int64_t to,
                            PropertyResultReceiver& receiver) override {
        if (failChanges) throw ExceptionPL("database gone");
        lastKeys = keys;
        for (const Result& result : results) {
            if (result.sequence <= from || result.sequence > to) continue;
            for (const ResultSetKey& key : keys)
                if (InSet(key, result.row)) {
                    receiver.ReceiveRow(result.row.View());
                    break;
                }
        }
    }

    static bool InSet(const ResultSetKey& key, const MemoryResultRow& row) {
        if (const RetrievedPropertyID* property = std::get_if<RetrievedPropertyID>(&key))
            return *property == row.Property;
        return std::get<ComputerID>(key) == row.Computer;
    }

    std::int64_t current = 10;
    std::vector<Computer> computers;
    std::vector<Result> results;
    ResultSetKeyList lastKeys;
    std::atomic<int> loads{0};
    bool failChanges = false;
    bool failLoads = false;
};

// Hands out a source that forwards to one shared MemoryResultSource, as a
// maker hands out database sources.
class ForwardingResultSource : public PropertyResultDataSource {
public:
    explicit ForwardingResultSource(PropertyResultDataSource& target) : target_(target) {}
    std::int64_t GetCurrentSequence() override { return target_.GetCurrentSequence(); }
    void LoadResultSet(const ResultSetKey& key, PropertyResultReceiver& receiver) override {
        target_.LoadResultSet(key, receiver);
    }
    std::int64_t FetchComputerChanges(std::int64_t from, std::int64_t to, ComputersRowReceiver& receiver) override {
        return target_.FetchComputerChanges(from, to, receiver);
    }
    void FetchResultChanges(const ResultSetKeyList& keys, std::int64_t from, std::int64_t to,
                            PropertyResultReceiver& receiver) override {
        target_.FetchResultChanges(keys, from, to, receiver);
    }

private:
    PropertyResultDataSource& target_;
};

class CollectingReceiver : public PropertyResultReceiver {
public:
    void BeginRows() override { ++begins; }
    void ReceiveRow(const PropertyResultRow& row) override { rows.push_back(MemoryResultRow::From(row)); }
    void EndRows() override { ++ends; }
    std::vector<MemoryResultRow> rows;
    int begins = 0;
    int ends = 0;
};
