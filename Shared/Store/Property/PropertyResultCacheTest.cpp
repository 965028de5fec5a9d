/*
 * Runs the master cache in a temporary folder against an in-memory source and checks what reaches
 * the receiver, the source's counters and the SQLite tables. The tests set the source's rows with
 * sequence numbers, call Update or LoadResultSet, then alter the source and call again. Clearing
 * the source's results before a load shows that rows come from a property file.
 */
#include "Store/Property/PropertyResultCache.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/TestFolder.h"
#include "Store/Property/MemoryResultSource.h"
#include "Store/Property/PropertyResultRowsInternal.h"

namespace {

using MemorySource = MemoryResultSource;

// Its file is "PropertyResults/3/4/1".
const RetrievedPropertyID kProperty{3, 4, 1};

MemoryResultRow Row(ComputerID computer, const std::string& value) {
    MemoryResultRow row;
    row.Property = kProperty;
    row.Computer = computer;
    row.ResultsCount = 1;
    row.ResultsText = value + "\n";
    return row;
}

class PropertyResultCacheTest : public TestFolder {
protected:
    // Reads through a second cache on the same folder. Its constructor drops properties recorded
    // with clock 0, so call this after the checks that need them.
    std::int64_t StoredSequence() {
        PropertyResultMasterCache cache(Location(), 0);
        auto master = cache.OpenMaster();
        return CacheSequenceTable(master.get()).Get();
    }
};

}  // namespace

TEST_F(PropertyResultCacheTest, FirstUpdateRecordsComputersAndTheSequenceOnly) {
    MemorySource source;
    source.computers = {{1, false, 5}, {2, false, 6}, {3, true, 7}};
    source.results = {{Row(1, "a"), 5}};
    PropertyResultMasterCache cache(Location(), 0);
    CollectingReceiver receiver;
    cache.Update(source, receiver);
    EXPECT_TRUE(receiver.rows.empty());
    // No set has been loaded, so the list of keys given to the source is empty.
    EXPECT_TRUE(source.lastKeys.empty());
    // The stored sequence was 0, so the results of the new computers are not loaded.
    EXPECT_EQ(source.loads, 0);
    EXPECT_EQ(StoredSequence(), 10);
    auto master = cache.OpenMaster();
    // Computer 3 arrives already deleted and is not added, which leaves 1 and 2.
    EXPECT_EQ(SQLite::QueryScalarInt64(master.get(), "select count(*) from COMPUTERS"), 2);
}

TEST_F(PropertyResultCacheTest, LaterUpdatesBringChangesNewComputersAndDeletions) {
    MemorySource source;
    source.computers = {{1, false, 5}, {2, false, 6}};
    PropertyResultMasterCache cache(Location(), 0);
    CollectingReceiver receiver;
    // Stores sequence 10 and computers 1 and 2, so the next update covers the numbers after 10 up
    // to 20.
    cache.Update(source, receiver);

    CollectingReceiver loaded;
    source.results = {{Row(1, "a"), 5}, {Row(2, "b"), 6}};
    cache.LoadResultSet(ResultSetKey(kProperty), source, loaded);
    EXPECT_EQ(loaded.rows.size(), 2u);
    EXPECT_EQ(loaded.begins, 1);
    EXPECT_EQ(loaded.ends, 1);

    // A changed result, a new computer with results, a deletion of a computer
    // the cache knows and of one it never knew.
    source.current = 20;
    // Only "a2" at 15 lies in the range. Row "b" at 6 was delivered before, and "new" at 4 can
    // arrive only by loading computer 9 whole.
    source.results = {{Row(1, "a2"), 15}, {Row(2, "b"), 6}, {Row(9, "new"), 4}};
    // Computer 9 is unknown to the cache and becomes new, 2 is deleted, and 8 was never stored, so
    // its deletion changes nothing.
    source.computers = {{1, false, 5}, {2, true, 16}, {9, false, 17}, {8, true, 18}};
    CollectingReceiver changes;
    cache.Update(source, changes);
    ASSERT_EQ(changes.rows.size(), 2u);
    EXPECT_EQ(changes.rows[0].ResultsText, "a2\n");
    EXPECT_EQ(changes.rows[1].Computer, 9u);  // the new computer's results, loaded whole
    EXPECT_EQ(StoredSequence(), 20);
}

TEST_F(PropertyResultCacheTest, ClockZeroReadsTheDatabaseEveryTimeAndForgetsAtRestart) {
    MemorySource source;
    source.results = {{Row(1, "a"), 5}};
    {
        PropertyResultMasterCache cache(Location(), 0);
        CollectingReceiver first, second;
        cache.LoadResultSet(ResultSetKey(kProperty), source, first);
        cache.LoadResultSet(ResultSetKey(kProperty), source, second);
        // The first load recorded Clock 0, which does not count as cached, so the second one goes
        // to the source as well.
        EXPECT_EQ(source.loads, 2);
        auto master = cache.OpenMaster();
        // The second load replaced the row of the first, so there is one row to read.
        EXPECT_EQ(SQLite::QueryScalarInt64(master.get(), "select Clock from PROPERTIES"), 0);
        EXPECT_EQ(cache.ListResultSets(master.get()).size(), 1u);
    }
    // The constructor removes rows with a Clock below 1.
    PropertyResultMasterCache restarted(Location(), 0);
    auto master = restarted.OpenMaster();
    EXPECT_EQ(SQLite::QueryScalarInt64(master.get(), "select count(*) from PROPERTIES"), 0);
}

TEST_F(PropertyResultCacheTest, PropertyFilesOfAPositiveClockSurviveAndAreRead) {
    MemorySource source;
    source.results = {{Row(1, "a"), 5}, {Row(2, "b"), 5}};
    {
        // Any clock above 0 makes the load write a property file.
        PropertyResultMasterCache writer(Location(), 2);
        CollectingReceiver loaded;
        writer.LoadResultSet(ResultSetKey(kProperty), source, loaded);
        EXPECT_EQ(loaded.rows.size(), 2u);
    }
    EXPECT_TRUE(std::filesystem::exists(Path("PropertyResults/3/4/1")));
    // From here on rows can come only from the file.
    source.results.clear();
    PropertyResultMasterCache reader(Location(), 5);
    CollectingReceiver fromFile;
    reader.LoadResultSet(ResultSetKey(kProperty), source, fromFile);
    // Still the one load made by the writer.
    EXPECT_EQ(source.loads, 1);
    ASSERT_EQ(fromFile.rows.size(), 2u);
    // Reading the table follows its integer primary key, so computer 2 comes second.
    EXPECT_EQ(fromFile.rows[1].ResultsText, "b\n");
    auto master = reader.OpenMaster();
    // Reading from the file raised the recorded Clock from 2 to 5.
    EXPECT_EQ(SQLite::QueryScalarInt64(master.get(), "select Clock from PROPERTIES"), 5);
}

TEST_F(PropertyResultCacheTest, UpdatesWriteChangesIntoPropertyFiles) {
    MemorySource source;
    source.computers = {{1, false, 5}};
    PropertyResultMasterCache cache(Location(), 1);
    CollectingReceiver ignored;
    // Needed to move the sequence off 0; an update starting from 0 skips the deletion step.
    cache.Update(source, ignored);
    source.results = {{Row(1, "a"), 5}};
    cache.LoadResultSet(ResultSetKey(kProperty), source, ignored);
    // The second update runs from 10 to 20 and so takes in the change at 15 and the deletion at
    // 16.
    source.current = 20;
    source.results = {{Row(1, "changed"), 15}};
    source.computers = {{1, true, 16}};
    cache.Update(source, ignored);  // the change is written, then computer 1's rows are deleted

    // Rules out the source, so an empty result means that the file itself has no rows left.
    source.results.clear();
    CollectingReceiver fromFile;
    cache.LoadResultSet(ResultSetKey(kProperty), source, fromFile);
    EXPECT_TRUE(fromFile.rows.empty());
}

TEST_F(PropertyResultCacheTest, FailedUpdateKeepsTheSequence) {
    MemorySource source;
    PropertyResultMasterCache cache(Location(), 0);
    CollectingReceiver receiver;
    cache.Update(source, receiver);
    source.current = 30;
    source.failChanges = true;
    // The exception leaves Update before SetSequence, so the number stays 10 and does not become
    // 30.
    EXPECT_THROW(cache.Update(source, receiver), ExceptionPL);
    EXPECT_EQ(StoredSequence(), 10);
}

TEST_F(PropertyResultCacheTest, ComputerSetsAreListedAfterProperties) {
    MemorySource source;
    PropertyResultMasterCache cache(Location(), 0);
    CollectingReceiver receiver;
    // The computer is loaded first on purpose, to show that the listing does not follow the order
    // of loading.
    cache.LoadResultSet(ResultSetKey(ComputerID(77)), source, receiver);
    cache.LoadResultSet(ResultSetKey(kProperty), source, receiver);
    auto master = cache.OpenMaster();
    // Must be asked of the same cache object, because loaded computers are kept only in its
    // memory.
    const ResultSetKeyList keys = cache.ListResultSets(master.get());
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_TRUE(IsPropertyKey(keys.front()));
    EXPECT_EQ(std::get<ComputerID>(keys.back()), 77u);
    EXPECT_EQ(DescribeResultSetKey(keys.front()), "(3 4 1)");
}
