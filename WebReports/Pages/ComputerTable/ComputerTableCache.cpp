#include "WebReports/Pages/ComputerTable/ComputerTableCache.h"

#include <algorithm>
#include <numeric>

#include "WebReports/Data/Context/SessionsSnapshot.h"

struct ComputerTableCache::Table {
    std::string table;
    std::vector<std::uint64_t> version;
    // Compared by the sets' addresses: a kept table holds its sets, so an
    // address names one set's content for as long as it is compared.
    std::vector<std::pair<std::int32_t, SharedVisibleComputerSet>> visible;
    std::vector<std::pair<std::int32_t, bool>> databases;  // whether the walk reads each session's database
    std::shared_ptr<const std::vector<WebReportsComputerWithTime>> rows;
    std::vector<std::pair<std::string, Order>> orders;
    std::uint64_t bytes = 0;

    bool SameState(const Table& other) const {
        return table == other.table && version == other.version && visible == other.visible &&
               databases == other.databases;
    }
};

namespace {

constexpr std::uint64_t kTableOverhead = 512;

// Positions in the rows in the order the stable sort of the rows gives.
std::shared_ptr<const std::vector<std::uint32_t>> SortRows(const std::vector<WebReportsComputerWithTime>& rows,
                                                           const RowSortContext& sorting) {
    auto order = std::make_shared<std::vector<std::uint32_t>>(rows.size());
    std::iota(order->begin(), order->end(), 0u);
    const ColumnSortComparator<WebReportsComputerWithTime> comparator(sorting);
    std::stable_sort(order->begin(), order->end(),
                     [&](std::uint32_t a, std::uint32_t b) { return comparator.IsBefore(rows[a], rows[b]); });
    return order;
}

std::uint64_t TextBytes(const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; }

std::uint64_t EstimateRowBytes(const std::vector<WebReportsComputerWithTime>& rows) {
    std::uint64_t bytes = rows.capacity() * sizeof(WebReportsComputerWithTime);
    for (const WebReportsComputerWithTime& row : rows) bytes += TextBytes(row.name) + TextBytes(row.extraText);
    return bytes;
}

std::uint64_t EstimateOrderBytes(const std::string& key, const std::vector<std::uint32_t>& order) {
    return 64 + key.size() + order.size() * sizeof(std::uint32_t);
}

}  // namespace

ComputerTableCache& ComputerTableCache::Shared() {
    static ComputerTableCache cache(64ull << 20);
    return cache;
}

std::optional<SortedComputerRows> ComputerTableCache::Find(WebReportsDataContext& context, const std::string& table,
                                                           const RowSortContext& sorting,
                                                           const std::function<void(ComputerRowList&)>& collect) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        if (!enabled_) return std::nullopt;
    }
    // One read hold for every reading below: no session changes under it but
    // the property results that load on page threads, which the version
    // counts.
    SessionsSnapshot snapshot;
    context.GetSessions(snapshot);
    std::optional<std::vector<std::uint64_t>> version = context.GetGlobalState().GetDataVersion();
    if (!version) return std::nullopt;

    Table key;
    key.table = table;
    key.version = std::move(*version);
    for (const auto& [database, set] : context.GetVisibleComputerSets()) key.visible.emplace_back(database, set);
    if (snapshot.sessions != nullptr) {
        // As the computer walk checks each database (and with the same
        // effects: a database not initialized is named in the error list).
        StoreLoadFlags required{};
        required[StoreFlag::Computers] = true;
        for (const auto& [database, session] : *snapshot.sessions)
            key.databases.emplace_back(database, IsDatabaseUsableForIterator(context, database, required));
    }
    const std::string orderKey = sorting.OrderKey();

    if (const std::shared_ptr<Table> kept = FindTable(key)) {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            for (const auto& [keyText, order] : kept->orders)
                if (keyText == orderKey) {
                    ++counts_.served;
                    return SortedComputerRows{kept->rows, order};
                }
        }
        const Order order = SortRows(*kept->rows, sorting);
        KeepOrder(kept, orderKey, order);
        return SortedComputerRows{kept->rows, order};
    }

    ComputerRowList list;
    collect(list);
    list.BuildView();
    auto rows = std::make_shared<std::vector<WebReportsComputerWithTime>>();
    rows->reserve(list.Size());
    for (std::size_t i = 0; i < list.Size(); ++i) rows->push_back(list.At(i));
    const Order order = SortRows(*rows, sorting);
    const SortedComputerRows sorted{rows, order};
    {
        const std::lock_guard<std::mutex> guard(lock_);
        ++counts_.collected;
    }
    // Rows read while a property result loaded on another page's thread may
    // mix two states: they serve this page only.
    if (context.GetGlobalState().GetDataVersion() != key.version) return sorted;
    auto made = std::make_shared<Table>(std::move(key));
    made->rows = std::move(rows);
    made->orders.emplace_back(orderKey, order);
    made->bytes =
        kTableOverhead + made->table.size() + EstimateRowBytes(*made->rows) + EstimateOrderBytes(orderKey, *order);
    for (const auto& [database, set] : made->visible)
        if (set) made->bytes += set->size() * 32;  // the sets this table keeps alive
    Keep(made);
    return sorted;
}

std::shared_ptr<ComputerTableCache::Table> ComputerTableCache::FindTable(const Table& key) {
    const std::lock_guard<std::mutex> guard(lock_);
    for (auto table = tables_.begin(); table != tables_.end(); ++table) {
        if (!(*table)->SameState(key)) continue;
        tables_.splice(tables_.begin(), tables_, table);
        return tables_.front();
    }
    return nullptr;
}

void ComputerTableCache::Keep(const std::shared_ptr<Table>& table) {
    const std::lock_guard<std::mutex> guard(lock_);
    if (!enabled_) return;
    // The data version never comes back: tables of another one are never
    // found again.
    for (auto kept = tables_.begin(); kept != tables_.end();) {
        if ((*kept)->version == table->version && !(*kept)->SameState(*table)) {
            ++kept;
            continue;
        }
        bytes_ -= (*kept)->bytes;
        kept = tables_.erase(kept);
    }
    tables_.push_front(table);
    bytes_ += table->bytes;
    DropToLimit();
}

void ComputerTableCache::KeepOrder(const std::shared_ptr<Table>& table, const std::string& orderKey,
                                   const Order& order) {
    const std::lock_guard<std::mutex> guard(lock_);
    ++counts_.sorted;
    if (std::find(tables_.begin(), tables_.end(), table) == tables_.end()) return;
    for (const auto& [keyText, kept] : table->orders)
        if (keyText == orderKey) return;
    const std::uint64_t bytes = EstimateOrderBytes(orderKey, *order);
    table->orders.emplace_back(orderKey, order);
    table->bytes += bytes;
    bytes_ += bytes;
    DropToLimit();
}

// Under the lock. A table larger than the bound alone is not kept either.
void ComputerTableCache::DropToLimit() {
    while (bytes_ > byteLimit_ && !tables_.empty()) {
        bytes_ -= tables_.back()->bytes;
        tables_.pop_back();
        ++counts_.dropped;
    }
}

void ComputerTableCache::SetEnabled(bool enabled) {
    const std::lock_guard<std::mutex> guard(lock_);
    enabled_ = enabled;
}

ComputerTableCache::Counts ComputerTableCache::GetCounts() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return counts_;
}

std::uint64_t ComputerTableCache::GetBytes() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return bytes_;
}

std::size_t ComputerTableCache::GetTableCount() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return tables_.size();
}

void ComputerTableCache::Clear() {
    const std::lock_guard<std::mutex> guard(lock_);
    tables_.clear();
    bytes_ = 0;
}
