#pragma once
// The rows of a computer table kept between requests, and each sort order of
// them sorted once, so that a page of a long table reads its own rows instead
// of collecting and ordering every computer at every request.
//
// A table's rows are kept for what they were collected from: the table (the
// page and the parameters that choose its rows), the sessions' data version
// (WebReportsGlobalState::GetDataVersion), the user's visible computer set of
// each database (the shared set itself: a changed filter, restriction or
// visibility makes a new one), and the databases the walk reads (both
// filters accept them and their stores have loaded). An order is kept for
// its sort keys and the collation locale. The rows are read under one read
// hold of the sessions, between two equal readings of the data version;
// rows whose reading saw the version move are used for that page only.
//
// The cache is bounded by an estimate of the bytes it holds; the table used
// longest ago goes first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/PageRows.h"
#include "WebReports/Web/ReportCore/ObjectList.h"

using ComputerRowList = WebReportsObjectList<WebReportsComputerWithTime>;

// A table's rows in one order.
struct SortedComputerRows {
    std::shared_ptr<const std::vector<WebReportsComputerWithTime>> rows;  // in the walk's order
    std::shared_ptr<const std::vector<std::uint32_t>> order;              // positions in rows, sorted

    std::size_t Size() const { return order->size(); }
    const WebReportsComputerWithTime& At(std::size_t index) const { return (*rows)[(*order)[index]]; }
};

class ComputerTableCache {
public:
    // What the tests read: how each request was served.
    struct Counts {
        std::uint64_t collected = 0;  // rows collected (table not kept, or kept for another state)
        std::uint64_t sorted = 0;     // kept rows sorted into an order not kept yet
        std::uint64_t served = 0;     // an order read as it was kept
        std::uint64_t dropped = 0;    // tables dropped for the bound
    };

    explicit ComputerTableCache(std::uint64_t byteLimit) : byteLimit_(byteLimit) {}
    ComputerTableCache(const ComputerTableCache&) = delete;
    ComputerTableCache& operator=(const ComputerTableCache&) = delete;

    // The server's cache (64 MiB).
    static ComputerTableCache& Shared();

    // The table's rows, ordered as the stable sort of the collected rows
    // orders them: kept ones when they were kept for the same state, else
    // those `collect` adds (in the walk's order; called with the sessions
    // held). Nothing when the sessions give no data version or the cache is
    // switched off: the caller then collects and sorts itself.
    std::optional<SortedComputerRows> Find(WebReportsDataContext& context, const std::string& table,
                                           const RowSortContext& sorting,
                                           const std::function<void(ComputerRowList&)>& collect);

    // Off: Find gives nothing (the pages take their uncached road) and keeps
    // nothing; what was kept stays for when it is on again.
    void SetEnabled(bool enabled);
    Counts GetCounts() const;
    std::uint64_t GetBytes() const;
    std::size_t GetTableCount() const;
    void Clear();

private:
    struct Table;
    using Order = std::shared_ptr<const std::vector<std::uint32_t>>;

    std::shared_ptr<Table> FindTable(const Table& key);
    void Keep(const std::shared_ptr<Table>& table);
    void KeepOrder(const std::shared_ptr<Table>& table, const std::string& orderKey, const Order& order);
    void DropToLimit();

    const std::uint64_t byteLimit_;
    mutable std::mutex lock_;
    bool enabled_ = true;
    std::list<std::shared_ptr<Table>> tables_;  // most recently used first
    std::uint64_t bytes_ = 0;
    Counts counts_;
};
