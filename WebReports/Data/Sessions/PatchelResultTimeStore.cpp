/*
 * Keeps Patchel results in memory, one column per Patchel with its results sorted by computer
 * index, and answers lookups and counts from them. Rows enter through ProcessProgress, which hands
 * each column's share to MergeIntoColumn; ComputersChanged takes results out again. Between them
 * they keep the results, the relevance membership, the relevant count, the per-computer column
 * lists and the total in step. changeCount_ tells CountVisibleResults which kept tables are out of
 * date. The refresh task at the end reads the database, posts rows in batches and closes with a
 * completion that carries the new sequence number.
 */
#include "WebReports/Data/Sessions/PatchelResultTimeStore.h"

#include <malloc.h>

#include <algorithm>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Database/Queries/Computers/ComputerQueries.h"
#include "Database/Queries/Results/ActionResults.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/Text/DateTimeTexts.h"

PatchelResultStoreInterface::~PatchelResultStoreInterface() = default;

// One row of a batch on its way into its column.
struct PatchelResultTimeStore::PendingResult {
    ColumnNumber column;
    // The same index is packed into result; the sort and the duplicate check in MergeIntoColumn
    // read this copy.
    std::uint32_t computerIndex;
    StoredPatchelResult result;
};

namespace {

// Compares the packed word, so computer index and relevance are both covered along with the three
// times.
bool SameResult(const StoredPatchelResult& a, const StoredPatchelResult& b) {
    return a.indexAndRelevance == b.indexAndRelevance && a.FirstRelevant == b.FirstRelevant &&
           a.LastRelevant == b.LastRelevant && a.LastNonRelevant == b.LastNonRelevant;
}

bool ComesBefore(const StoredPatchelResult& result, std::uint32_t computerIndex) {
    return result.GetComputerIndex() < computerIndex;
}

}  // namespace

// Needs results in ascending order of computer index with no index twice, as MergeIntoColumn keeps
// them. Returns end() when the computer has no result.
std::vector<StoredPatchelResult>::const_iterator FindComputerIndexIn(const std::vector<StoredPatchelResult>& results,
                                                                     std::uint32_t computerIndex) {
    const std::size_t count = results.size();
    // Past this check computerIndex is at most the last index held, which keeps the guess below
    // within 0 to count - 1.
    if (count == 0 || computerIndex > results.back().GetComputerIndex()) return results.end();
    // Computer indices are dense and most columns hold most computers: the
    // result sits at or near the place its index gives, so the search starts
    // there and widens its steps (a cache line or two, mostly) before it
    // halves what is left.
    const std::uint32_t last = results.back().GetComputerIndex();
    // Assumes evenly spread indices: with 101 results, a last index of 200 and computer index 50,
    // the guess is 50 * 100 / 200 = 25. The product is formed in 64 bits because it can exceed 32.
    // A last index of 0 would divide by zero, hence the 1.
    const std::size_t guess =
        static_cast<std::size_t>(static_cast<std::uint64_t>(computerIndex) * (count - 1) / (last == 0 ? 1 : last));
    const auto index = [&](std::size_t position) { return results[position].GetComputerIndex(); };
    std::size_t low = 0;
    std::size_t high = count;
    if (index(guess) == computerIndex) return results.begin() + static_cast<std::ptrdiff_t>(guess);
    if (index(guess) < computerIndex) {
        std::size_t step = 1;
        while (guess + step < count && index(guess + step) < computerIndex) step *= 2;
        // The last step that still fell short was step / 2, so the search resumes just after it.
        // With guess 10 and the result at 15, positions 11, 12 and 14 fall short and 18 does not:
        // step is 8, low is 15 and high is 19.
        low = guess + step / 2 + 1;
        high = std::min(guess + step + 1, count);
    } else {
        std::size_t step = 1;
        while (step <= guess && index(guess - step) >= computerIndex) step *= 2;
        // The mirror case. With guess 10 and the result at 7, positions 9 and 8 are not below the
        // wanted index but 6 is: step is 4, low is 7 and high is 9. If the steps run past the
        // front, low is 0.
        low = step > guess ? 0 : guess - step + 1;
        high = guess - step / 2 + 1;
    }
    const auto found =
        std::lower_bound(results.begin() + static_cast<std::ptrdiff_t>(low),
                         results.begin() + static_cast<std::ptrdiff_t>(high), computerIndex, ComesBefore);
    return found != results.end() && found->GetComputerIndex() == computerIndex ? found : results.end();
}

const StoredPatchelResult* PatchelResultColumn::Find(std::uint32_t computerIndex) const {
    const auto found = FindComputerIndexIn(results_, computerIndex);
    return found == results_.end() ? nullptr : &*found;
}

// empty_ is what GetRelevantComputers returns for a Patchel without a column, so that it can
// return a reference in either case.
PatchelResultTimeStore::PatchelResultTimeStore(ComputerStore& computers, BeginDateSource beginDate)
    : computers_(computers), beginDate_(std::move(beginDate)), empty_(computers.GetComputerIndex(), true) {}

std::unique_ptr<DatabaseBackgroundTask> PatchelResultTimeStore::CreateRefreshTask(DatabaseConnection& connection) {
    return std::make_unique<PatchelResultTimeRefresh::Task>(connection, *this, sequence_, pending_, removed_);
}

// A column's number is its position in columns_, so the number offered to emplace is the one the
// new column gets. Columns are only appended, even when their last result goes, so numbers held in
// columnOfPatchel_ and columnsOfComputer_ stay right.
PatchelResultTimeStore::ColumnNumber PatchelResultTimeStore::ColumnOf(const VNTPatchelID& patchel) {
    const auto [entry, added] = columnOfPatchel_.emplace(patchel, static_cast<ColumnNumber>(columns_.size()));
    if (added) columns_.emplace_back(patchel, computers_.GetComputerIndex());
    return entry->second;
}

void PatchelResultTimeStore::ProcessProgress(const PatchelResultTimeRows& rows) {
    // 0 means no cut-off. With a begin of 1000, a row that is not relevant and has LastNonRelevant
    // 900 or 0 is skipped, one with 1000 is kept, and a relevant row is kept whatever its times. A
    // skipped row creates no column.
    const std::int64_t begin = beginDate_ ? beginDate_() : 0;
    ComputerIndex& index = computers_.GetComputerIndex();
    std::vector<PendingResult> batch;
    batch.reserve(rows.size());
    for (const PatchelResultTimeRow& row : rows) {
        // Results that are not relevant and ended before the begin date are
        // not kept.
        if (begin != 0 && row.Result.IsRelevant == 0 &&
            (row.Result.LastNonRelevant == 0 ||
             static_cast<std::uint32_t>(row.Result.LastNonRelevant) < static_cast<std::uint64_t>(begin)))
            continue;
        const ColumnNumber column = ColumnOf(row.Patchel);
        const std::uint32_t computerIndex = index.GetIndex(row.Computer);
        const bool relevant = row.Result.IsRelevant == 1;
        // The lowest bit holds the relevance and the rest the computer index: index 5 is stored as
        // 11 when relevant and as 10 when not. The index must therefore fit in 31 bits.
        batch.push_back({column, computerIndex,
                         StoredPatchelResult{computerIndex << 1 | (relevant ? 1u : 0u), row.Result.FirstRelevant,
                                             row.Result.LastRelevant, row.Result.LastNonRelevant}});
        // In row order: the last row of a pair decides.
        columns_[column].relevant_.SetMember(row.Computer, relevant);
    }
    // By column and computer; rows of one pair keep their order, so the last
    // of them is the one kept.
    std::stable_sort(batch.begin(), batch.end(), [](const PendingResult& a, const PendingResult& b) {
        return a.column != b.column ? a.column < b.column : a.computerIndex < b.computerIndex;
    });
    // Each run is the whole, non-empty share of one column; MergeIntoColumn relies on that when it
    // reads incoming.front().
    for (auto run = batch.cbegin(); run != batch.cend();) {
        auto next = run;
        while (next != batch.cend() && next->column == run->column) ++next;
        MergeIntoColumn(run->column, run, next);
        run = next;
    }
    changed_();
}

// Takes pending results sorted by computer index, and keeps the column sorted without duplicates
// in one of three ways: append when all computers lie after those held, overwrite in place when
// none is new, or else merge. Each way works out relevantChange, so the column's relevant count
// need not be recounted.
void PatchelResultTimeStore::MergeIntoColumn(ColumnNumber column, std::vector<PendingResult>::const_iterator begin,
                                             std::vector<PendingResult>::const_iterator end) {
    PatchelResultColumn& target = columns_[column];
    std::vector<StoredPatchelResult>& results = target.results_;
    // The batch's last result of each computer.
    std::vector<StoredPatchelResult> incoming;
    incoming.reserve(static_cast<std::size_t>(end - begin));
    for (auto pending = begin; pending != end; ++pending) {
        if (!incoming.empty() && incoming.back().GetComputerIndex() == pending->computerIndex)
            incoming.back() = pending->result;
        else
            incoming.push_back(pending->result);
    }
    bool changed = false;
    std::int64_t relevantChange = 0;
    // The computers whose result is new to the column.
    std::vector<std::uint32_t> added;
    if (results.empty() || results.back().GetComputerIndex() < incoming.front().GetComputerIndex()) {
        // Computers after every one the column holds (a first load, or new
        // computers): appended.
        for (const StoredPatchelResult& result : incoming) {
            added.push_back(result.GetComputerIndex());
            relevantChange += result.IsRelevant() ? 1 : 0;
        }
        results.insert(results.end(), incoming.begin(), incoming.end());
    } else {
        for (const StoredPatchelResult& result : incoming) {
            const auto found = std::lower_bound(results.begin(), results.end(), result.GetComputerIndex(), ComesBefore);
            if (found == results.end() || found->GetComputerIndex() != result.GetComputerIndex())
                added.push_back(result.GetComputerIndex());
        }
        // No computer is new, so positions stay as they are. Results equal to the kept ones do not
        // count as a change, which lets the kept count tables survive a batch that repeats known
        // results.
        if (added.empty()) {
            for (const StoredPatchelResult& result : incoming) {
                StoredPatchelResult& kept =
                    *std::lower_bound(results.begin(), results.end(), result.GetComputerIndex(), ComesBefore);
                if (SameResult(kept, result)) continue;
                relevantChange += (result.IsRelevant() ? 1 : 0) - (kept.IsRelevant() ? 1 : 0);
                kept = result;
                changed = true;
            }
        } else {
            // One merge from the back: each kept result moves at most once.
            std::size_t old = results.size();
            results.resize(old + added.size());
            std::size_t write = results.size();
            std::size_t in = incoming.size();
            // The gap between write and old is the number of new computers still to be placed, so
            // no unread result is overwritten. Holding 2 and 5 with 3 and 5 incoming, the vector
            // grows to three: the incoming 5 replaces the old one in the last place, then 3 goes
            // into the middle. When in reaches 0, write equals old and the remaining front, here
            // 2, is already in place.
            while (in > 0) {
                const StoredPatchelResult& next = incoming[in - 1];
                if (old > 0 && results[old - 1].GetComputerIndex() > next.GetComputerIndex()) {
                    results[--write] = results[--old];
                    continue;
                }
                if (old > 0 && results[old - 1].GetComputerIndex() == next.GetComputerIndex())
                    relevantChange -= results[--old].IsRelevant() ? 1 : 0;
                relevantChange += next.IsRelevant() ? 1 : 0;
                results[--write] = next;
                --in;
            }
        }
    }
    // relevantChange may be negative; the sum is formed in 64-bit signed arithmetic before it is
    // narrowed.
    target.relevantResults_ = static_cast<std::uint32_t>(target.relevantResults_ + relevantChange);
    if (!added.empty()) {
        changed = true;
        resultCount_ += added.size();
        // A column is in a computer's list exactly while it holds a result
        // of the computer, so a new result adds it once.
        const std::size_t tableSize = computers_.GetComputerIndex().GetTableSize();
        if (columnsOfComputer_.size() < tableSize) columnsOfComputer_.resize(tableSize);
        for (const std::uint32_t computerIndex : added) columnsOfComputer_[computerIndex].push_back(column);
    }
    if (changed) ++changeCount_;
}

void PatchelResultTimeStore::ProcessRefreshComplete(std::uint64_t sequence, const std::set<ComputerID>& fetchedWhole) {
    sequence_ = sequence;
    // Only the computers named in fetchedWhole stop being pending; others, such as those added
    // since, wait for a later refresh.
    for (const ComputerID computer : fetchedWhole) pending_.erase(computer);
    if (!loaded_) {
        loaded_ = true;
        ++changeCount_;
        ReleaseLoadSpace();
        changed_();
    }
}

// Runs when the first refresh completes. Shrinking can reallocate the vectors, so pointers and
// iterators into the results do not survive it.
void PatchelResultTimeStore::ReleaseLoadSpace() {
    // The columns grew by doubling while the first load arrived; later
    // refreshes change few results.
    for (PatchelResultColumn& column : columns_) column.results_.shrink_to_fit();
    for (std::vector<ColumnNumber>& list : columnsOfComputer_) list.shrink_to_fit();
    // The load's batches and the driver's answers were freed on other
    // threads' heaps; give the pages they left empty back to the system.
    malloc_trim(0);
}

void PatchelResultTimeStore::ComputersChanged(const ComputerSet& added, const ComputerSet& removed) {
    if (added.empty() && removed.empty()) return;
    pending_.insert(added.begin(), added.end());
    // An added computer no longer counts as removed. As the removed set is inserted afterwards, a
    // computer in both sets ends up in removed_.
    for (const ComputerID computer : added) removed_.erase(computer);
    removed_.insert(removed.begin(), removed.end());
    if (!removed.empty()) {
        const ComputerIndex& index = computers_.GetComputerIndex();
        std::vector<bool> gone(index.GetTableSize(), false);
        std::set<ColumnNumber> touched;
        for (const ComputerID computer : removed) {
            std::uint32_t position = 0;
            // A computer without an index has no stored result to take out; the loop over
            // relevant_ below still covers it.
            if (!index.FindIndex(computer, position)) continue;
            gone[position] = true;
            if (position >= columnsOfComputer_.size()) continue;
            touched.insert(columnsOfComputer_[position].begin(), columnsOfComputer_[position].end());
            // Swapping with an empty vector gives the list's memory back, which clear() would not
            // do.
            std::vector<ColumnNumber>().swap(columnsOfComputer_[position]);
        }
        for (const ColumnNumber column : touched) {
            std::vector<StoredPatchelResult>& results = columns_[column].results_;
            const std::size_t before = results.size();
            // remove_if keeps the order of what remains, so the column stays sorted for the
            // searches.
            results.erase(std::remove_if(results.begin(), results.end(),
                                         [&](const StoredPatchelResult& result) {
                                             return result.GetComputerIndex() < gone.size() &&
                                                    gone[result.GetComputerIndex()];
                                         }),
                          results.end());
            resultCount_ -= before - results.size();
            columns_[column].relevantResults_ = static_cast<std::uint32_t>(std::count_if(
                results.begin(), results.end(), [](const StoredPatchelResult& r) { return r.IsRelevant(); }));
        }
        // relevant_ is keyed by computer ID, not index, and is cleaned in every column, not just
        // the touched ones.
        for (PatchelResultColumn& column : columns_)
            for (const ComputerID computer : removed) column.relevant_.Erase(computer);
        ++changeCount_;
    }
    changed_();
}

const PatchelResultColumn* PatchelResultTimeStore::FindColumn(const VNTPatchelID& patchel) const {
    const auto found = columnOfPatchel_.find(patchel);
    return found == columnOfPatchel_.end() ? nullptr : &columns_[found->second];
}

std::optional<PatchelResultTimeStore::ColumnNumber> PatchelResultTimeStore::FindColumnNumber(
    const VNTPatchelID& patchel) const {
    const auto found = columnOfPatchel_.find(patchel);
    if (found == columnOfPatchel_.end()) return std::nullopt;
    return found->second;
}

// Returns null if the Patchel has no column, the computer no index or the pair no result. The
// pointer leads into the column's vector, so it must not be kept across calls that add or remove
// results.
const StoredPatchelResult* PatchelResultTimeStore::FindResult(const VNTPatchelID& patchel, ComputerID computer) const {
    const PatchelResultColumn* column = FindColumn(patchel);
    std::uint32_t position = 0;
    if (column == nullptr || !computers_.GetComputerIndex().FindIndex(computer, position)) return nullptr;
    return column->Find(position);
}

// An index beyond the table gives the shared noColumns_ list. The columns stand in the order in
// which their results arrived, not sorted by number.
const std::vector<PatchelResultTimeStore::ColumnNumber>& PatchelResultTimeStore::GetColumnsOfComputer(
    std::uint32_t computerIndex) const {
    return computerIndex < columnsOfComputer_.size() ? columnsOfComputer_[computerIndex] : noColumns_;
}

PatchelResultCounts PatchelResultTimeStore::CountVisibleResults(ColumnNumber column,
                                                                const VisibleComputerSet& visible) const {
    const PatchelResultColumn& results = columns_[column];
    // With every index visible the maintained count answers without a scan: 100 results of which
    // 30 are relevant give 30 and 70.
    if (visible.ContainsEveryIndex())
        return {results.relevantResults_, static_cast<std::uint32_t>(results.Size()) - results.relevantResults_};
    PatchelResultCounts counts;
    for (const StoredPatchelResult& result : results.results_) {
        if (!visible.ContainsIndex(result.GetComputerIndex())) continue;
        ++(result.IsRelevant() ? counts.relevant : counts.other);
    }
    return counts;
}

// Reuses a table only for the same VisibleComputerSet object, compared by pointer and not by
// content, and only while changeCount_ is unchanged. The set is held weakly, so a kept table does
// not prolong its life. The lock guards keptCounts_, which this const method alters. visible must
// not be null.
std::shared_ptr<const PatchelResultCountTable> PatchelResultTimeStore::CountVisibleResults(
    const std::shared_ptr<const VisibleComputerSet>& visible) const {
    const std::lock_guard<std::mutex> guard(countsLock_);
    keptCounts_.erase(std::remove_if(keptCounts_.begin(), keptCounts_.end(),
                                     [&](const KeptCounts& kept) {
                                         return kept.visible.expired() || kept.changeCount != changeCount_;
                                     }),
                      keptCounts_.end());
    for (const KeptCounts& kept : keptCounts_)
        if (kept.visible.lock() == visible) return kept.counts;
    auto counts = std::make_shared<PatchelResultCountTable>(columns_.size());
    for (ColumnNumber column = 0; column < columns_.size(); ++column)
        (*counts)[column] = CountVisibleResults(column, *visible);
    // A few logins' tables at once; the oldest goes first.
    constexpr std::size_t kKeptTables = 16;
    // Age means time of creation: a hit does not move a table back in the queue. A caller still
    // holding the dropped table keeps it alive through its shared pointer.
    if (keptCounts_.size() >= kKeptTables) keptCounts_.erase(keptCounts_.begin());
    keptCounts_.push_back({visible, changeCount_, counts});
    return counts;
}

// Throws for a Patchel without a column, where GetRelevantComputers returns an empty membership
// and FindResult null.
bool PatchelResultTimeStore::IsRelevant(const VNTPatchelID& patchel, ComputerID computer) const {
    const PatchelResultColumn* column = FindColumn(patchel);
    if (column == nullptr) throw NoSuchVNTPatchelID();
    return column->relevant_.Contains(computer);
}

const ComputerGroupMembership& PatchelResultTimeStore::GetRelevantComputers(const VNTPatchelID& patchel) const {
    const PatchelResultColumn* column = FindColumn(patchel);
    return column == nullptr ? empty_ : column->relevant_;
}

bool PatchelResultTimeStore::HasResultTime(const VNTPatchelID& patchel, ComputerID computer) const {
    return FindResult(patchel, computer) != nullptr;
}

// Counts vector capacity rather than size, since unused reserve takes memory too; map and set
// entries go in at fixed sizes per entry.
std::uint64_t PatchelResultTimeStore::EstimateMemoryUsage() const {
    std::uint64_t size = sizeof(*this);
    for (const PatchelResultColumn& column : columns_)
        size += sizeof(PatchelResultColumn) + column.results_.capacity() * sizeof(StoredPatchelResult) +
                column.relevant_.EstimateMemoryUse();
    size += columnOfPatchel_.size() * 32 + columnOfPatchel_.bucket_count() * 8;
    size += columnsOfComputer_.capacity() * sizeof(std::vector<ColumnNumber>);
    for (const std::vector<ColumnNumber>& list : columnsOfComputer_) size += list.capacity() * sizeof(ColumnNumber);
    return size + 20 * (pending_.size() + removed_.size());
}

namespace PatchelResultTimeRefresh {

namespace {

// A missing timestamp becomes 0, the value the store uses for no time.
std::int32_t Seconds(const std::optional<TIMESTAMP_STRUCT>& stamp) {
    if (!stamp) return 0;
    return static_cast<std::int32_t>(ZonedTimeToSeconds(ConvertFromSQLTimeStamp(*stamp)));
}

// Turns fetched rows into batches for the foreground side.
class RowBatcher : public PatchelResultsRowReceiver, public PatchelResultSecondsReceiver {
public:
    RowBatcher(PatchelResultTimeStore& store, ForegroundTaskReceiver& receiver, const std::type_info& tag)
        : store_(store), receiver_(receiver), tag_(tag) {}

    void ReceiveRow(const PatchelResultRow& row) override {
        PatchelResultTimeRow converted;
        converted.Patchel = VNTPatchelID{row.SiteID, row.ID};
        converted.Computer = static_cast<ComputerID>(row.ComputerID);
        converted.Result.IsRelevant = row.IsRelevant != 0 ? 1 : 0;
        converted.Result.FirstRelevant = Seconds(row.FirstBecameRelevant);
        converted.Result.LastRelevant = Seconds(row.LastBecameRelevant);
        converted.Result.LastNonRelevant = Seconds(row.LastBecameNonRelevant);
        rows_.push_back(converted);
        // The check follows the push, so a full batch holds one row more than the limit. A smaller
        // remainder stays here until Flush is called.
        if (rows_.size() > kRefreshBatchLimit) Flush();
    }

    void ReceiveRows(const PatchelResultSecondsRow* rows, std::size_t count) override {
        for (std::size_t index = 0; index < count; ++index) {
            const PatchelResultSecondsRow& row = rows[index];
            PatchelResultTimeRow converted;
            converted.Patchel = VNTPatchelID{row.SiteID, row.ID};
            converted.Computer = static_cast<ComputerID>(row.ComputerID);
            converted.Result.IsRelevant = row.IsRelevant != 0 ? 1 : 0;
            converted.Result.FirstRelevant = static_cast<std::int32_t>(row.FirstBecameRelevant);
            converted.Result.LastRelevant = static_cast<std::int32_t>(row.LastBecameRelevant);
            converted.Result.LastNonRelevant = static_cast<std::int32_t>(row.LastBecameNonRelevant);
            rows_.push_back(converted);
            if (rows_.size() > kRefreshBatchLimit) Flush();
        }
    }

    void Flush() {
        if (rows_.empty()) return;
        receiver_.Post(std::make_unique<Progress>(store_, std::move(rows_)), tag_);
        // A moved-from vector has no guaranteed content, so a fresh one is assigned before more
        // rows are collected.
        rows_ = PatchelResultTimeRows();
    }

private:
    PatchelResultTimeStore& store_;
    ForegroundTaskReceiver& receiver_;
    const std::type_info& tag_;
    PatchelResultTimeRows rows_;
};

}  // namespace

void Task::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    const SQLHDBC handle = connection.GetODBCHandle();
    // Taken before any results are read, passed to the queries and then posted as the new sequence
    // number, so that the stored number is not later than the point the queries worked from.
    const auto mark = static_cast<std::uint64_t>(GetDatabaseTimestamp(handle));
    RowBatcher batcher(store_, receiver, typeid(*this));
    GetChangedPatchelResultSeconds(handle, batcher, sequence_, mark);
    // Computers found to be back join pending_ before the next query, which fetches the results of
    // the pending computers. With sequence 0 there is no earlier refresh to compare with, so the
    // check is skipped.
    if (sequence_ != 0 && !removed_.empty()) {
        const std::set<ComputerID> back = FindComputersBack(handle, removed_, sequence_, mark);
        pending_.insert(back.begin(), back.end());
    }
    GetPatchelResultsOfComputers(handle, batcher, mark, pending_);
    // The remaining rows must be posted before Complete, or the new sequence number would go out
    // ahead of them. If a query throws, Complete is not posted, though batches already posted stay
    // posted.
    batcher.Flush();
    receiver.Post(std::make_unique<Complete>(store_, mark, std::move(pending_)), typeid(*this));
}

}  // namespace PatchelResultTimeRefresh
