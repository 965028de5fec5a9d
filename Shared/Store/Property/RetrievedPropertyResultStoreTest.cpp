/*
 * Drives a result store through look-ups, load tasks, refresh progress and computer deletions, and
 * checks the load states, results, derived sets and signal counts that follow. The fixture builds
 * the store with its collaborators and counts its three signals. Rows set in `source_` reach the
 * store through loads or the master cache, while entries passed to `ProcessProgress` skip both.
 * Queued tasks wait in `tasks_` until a test calls `RunAll`, so the state between queueing and
 * completion can be checked. Everything here runs on the test's own thread, in a fixed order.
 */
#include "Store/Property/RetrievedPropertyResultStore.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Store/Patchel/TestContentStores.h"
#include "Store/Property/MemoryResultSource.h"
#include "Store/Property/PropertyResultDatabase.h"
#include "Store/Property/ReservedProperties.h"
#include "Store/Property/RetrievedPropertyResultRefresh.h"
#include "Store/Property/StatisticalBinStore.h"
#include "Store/Task/ThreadedTaskManager.h"

namespace {

// The first four must stay in step with `DefineReservedProperties`, which pairs them with the
// names that make them reserved. `kUsers` is not in that list and serves as an ordinary property.
const RetrievedPropertyID kName{1, 10, 1};
const RetrievedPropertyID kLocked{1, 14, 1};
const RetrievedPropertyID kSites{1, 26, 1};
const RetrievedPropertyID kAdministrators{1, 23, 1};
const RetrievedPropertyID kUsers{1, 40, 1};

// Every value ends with a newline and the count is taken from the list, so {"a", "b"} gives the
// text "a\nb\n" with count 2, the form the database test inserts by hand. An empty list gives
// count 0 and no text.
MemoryResultRow Row(const RetrievedPropertyID& property, ComputerID computer, const std::vector<std::string>& values,
                    bool plural = false, bool failure = false) {
    MemoryResultRow row;
    row.Property = property;
    row.Computer = computer;
    row.ResultsCount = static_cast<std::uint32_t>(values.size());
    row.IsPlural = plural;
    row.IsFailure = failure;
    for (const std::string& value : values) row.ResultsText += value + "\n";
    return row;
}

// Builds its record through `Row`, so progress entries and loaded rows have the same text form.
// Each call allocates a record of its own, even for equal values, and the test of shared records
// relies on that. `plural` defaults to true here but to false in `Row`.
PropertyResultEntry Entry(const RetrievedPropertyID& property, ComputerID computer,
                          const std::vector<std::string>& values, bool plural = true, bool failure = false) {
    const MemoryResultRow row = Row(property, computer, values, plural, failure);
    return PropertyResultEntry{property, computer,
                               RetrievedPropertyResultPtr(new RetrievedPropertyResult(row.ResultsCount, row.IsPlural,
                                                                                      row.IsFailure, row.ResultsText))};
}

// Just the site and analysis parts of the id go into the object; the third part has no place in
// it.
DatabaseObject ReservedProperty(const RetrievedPropertyID& id, const std::string& name) {
    DatabaseObject object;
    object.SetSiteID(id.SiteID);
    object.Sitename = "ActionSite";
    object.ID = static_cast<std::uint32_t>(id.AnalysisID);
    object.ContentType = kContentTypeQuestion;
    object.Name = name;
    object.AddField("IsReserved", 0, "");
    return object;
}

// Keeps the tasks the store queues, to run them on the test's thread.
class TaskList : public BackgroundTaskReceiver {
public:
    void Receive(std::unique_ptr<BackgroundTask> task) override { tasks.push_back(std::move(task)); }
    // Tasks that a running task queues are run as well, because the loop goes on until the queue
    // is empty. A task leaves the queue before it runs, so one that throws is counted once and the
    // rest still run.
    void RunAll() {
        while (!tasks.empty()) {
            std::unique_ptr<BackgroundTask> task = std::move(tasks.front());
            tasks.pop_front();
            try {
                RunTaskSynchronously(std::move(task));
            } catch (const std::exception&) {
                ++failures;
            }
        }
    }
    std::deque<std::unique_ptr<BackgroundTask>> tasks;
    int failures = 0;
};

// The store of one session over a database with the server schema: real
// connections as the session would hand over, the property store with the
// reserved properties, the computer store and the SQLite cache in a folder
// of the test's own. The results come from rows kept in memory, or with
// `useDatabase_` from the database.
class RetrievedPropertyResultStoreTest : public QueryDatabaseTest {
protected:
    // The signals are connected last, so the counters start at zero for what a test does itself.
    // The same three computers go into the result source and the computer store, which have to
    // agree on the ids.
    void SetUp() override {
        QueryDatabaseTest::SetUp();
        foreground_ = Connect();
        background_ = Connect();
        content_ = std::make_unique<TestContentStores>(Folder(), Folder());
        properties_ = std::make_unique<RetrievedPropertyStore>(content_->patchels);
        cache_ = std::make_unique<PropertyResultMasterCache>(Folder(), 0);
        for (ComputerID computer : {1U, 2U, 3U}) source_.computers.push_back({computer, false, 1});
        computers_.ProcessRefreshProgress({{1, Instant()}, {2, Instant()}, {3, Instant()}}, {});
        computers_.ProcessRefreshComplete(1);
        store_ = MakeStore();
        store_->GetChangedSignal().connect([this] { ++changed_; });
        store_->GetLockedComputersChangedSignal().connect([this] { ++lockedChanged_; });
        store_->GetSiteSubscriptionsChangedSignal().connect([this] { ++subscriptionsChanged_; });
    }

    FileLocation Folder() const { return FileLocation(folder_.Path()); }

    // The context holds references to the fixture's members, so this may be called only once the
    // connections, the property store and the cache exist. User id and batch size keep their
    // defaults, hence the 0 expected in the maker.
    std::unique_ptr<RetrievedPropertyResultStore> MakeStore() {
        RetrievedPropertyResultStoreContext context{
            *properties_,
            computers_,
            tasks_,
            *foreground_,
            *background_,
            *cache_,
            [this](DatabaseConnection& connection, std::uint32_t userID) -> std::unique_ptr<PropertyResultDataSource> {
                // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does
                // not compile in a lambda that returns a source.
                EXPECT_TRUE(connection.IsConnected());
                EXPECT_EQ(userID, 0U);
                // The flag is read on each call, so a test can still switch to the database after
                // `SetUp` has made the store.
                if (useDatabase_) return MakePropertyResultDatabase(connection, userID);
                return std::make_unique<ForwardingResultSource>(source_);
            }};
        return std::make_unique<RetrievedPropertyResultStore>(std::move(context));
    }

    // Left out of `SetUp` because one test needs a store whose action site has no reserved
    // properties yet. Tests of the derived sets call it before the first refresh completion.
    void DefineReservedProperties() {
        DatabaseObjectMap changes;
        for (const auto& [id, name] :
             std::vector<std::pair<RetrievedPropertyID, std::string>>{{kName, "Computer Name"},
                                                                      {kLocked, "Locked"},
                                                                      {kSites, "Subscribed Sites"},
                                                                      {kAdministrators, "Client Administrators"}}) {
            const DatabaseObject object = ReservedProperty(id, name);
            changes.emplace(GetObjectKey(object), object);
        }
        properties_->UpdateRetrievedPropertyMap(changes);
    }

    // Declared first and so destroyed last: the content stores and the cache are given this folder
    // and are gone before it is.
    test_support::TemporaryFolder folder_{"resultstore"};
    bool useDatabase_ = false;
    std::unique_ptr<DatabaseConnection> foreground_;
    std::unique_ptr<DatabaseConnection> background_;
    std::unique_ptr<TestContentStores> content_;
    std::unique_ptr<RetrievedPropertyStore> properties_;
    ComputerStore computers_;
    TaskList tasks_;
    std::unique_ptr<PropertyResultMasterCache> cache_;
    MemoryResultSource source_;
    // Declared after everything its context refers to, so that it is destroyed before the
    // connections, the task list, the cache and the source.
    std::unique_ptr<RetrievedPropertyResultStore> store_;
    int changed_ = 0;
    int lockedChanged_ = 0;
    int subscriptionsChanged_ = 0;
};

// With flags 0 a look-up reports only what is held already: the source has the row, yet nothing is
// loaded and the state stays NotLoaded.
TEST_F(RetrievedPropertyResultStoreTest, LookupsLoadOnlyWhenAskedTo) {
    source_.results = {{Row(kUsers, 1, {"jane"}), 1}, {Row(kUsers, 2, {"joe"}), 1}};
    EXPECT_FALSE(store_->GetResult(kUsers, 1, 0));
    EXPECT_EQ(source_.loads, 0);
    EXPECT_EQ(store_->GetLoadState(kUsers), ResultSetLoadState::NotLoaded);

    // 3 is LoadAtOnce with LoadProperty, so the answer is there when the call returns. The whole
    // property is loaded, which is why computer 2 is answered below without a second load.
    const RetrievedPropertyResultPtr jane = store_->GetResult(kUsers, 1, 3);
    ASSERT_TRUE(jane);
    EXPECT_EQ(jane->GetValue(0), "jane");
    EXPECT_EQ(source_.loads, 1);
    EXPECT_EQ(store_->GetLoadState(kUsers), ResultSetLoadState::Loaded);
    EXPECT_EQ(store_->GetResult(kUsers, 2, 3)->GetValue(0), "joe");
    EXPECT_EQ(source_.loads, 1) << "loaded once";
    EXPECT_TRUE(tasks_.tasks.empty());
    EXPECT_EQ(changed_, 0) << "a load at once fires no signal";
}

TEST_F(RetrievedPropertyResultStoreTest, QueuedLoadsAreAppliedByTheirCompletion) {
    source_.results = {{Row(kUsers, 1, {"jane"}), 1}, {Row(kName, 1, {"alpha"}), 1}};
    // 2 is LoadProperty without LoadAtOnce: the look-up comes back empty, leaves a task behind and
    // moves the state to Loading. That state is what keeps the second look-up from queueing
    // another.
    EXPECT_FALSE(store_->GetResult(kUsers, 1, 2));
    EXPECT_EQ(store_->GetLoadState(kUsers), ResultSetLoadState::Loading);
    ASSERT_EQ(tasks_.tasks.size(), 1U);
    EXPECT_FALSE(store_->GetResult(kUsers, 1, 2));
    EXPECT_EQ(tasks_.tasks.size(), 1U) << "a pending load is not queued twice";
    tasks_.RunAll();
    EXPECT_EQ(store_->GetLoadState(kUsers), ResultSetLoadState::Loaded);
    EXPECT_TRUE(store_->IsPropertyChanged(kUsers));
    EXPECT_EQ(changed_, 2) << "the batch, then the completion";
    EXPECT_EQ(store_->GetResult(kUsers, 1, 0)->GetValue(0), "jane");

    // A computer's set: the completion fires with nothing marked changed.
    store_->GetResult(kName, 1, 4);
    tasks_.RunAll();
    EXPECT_EQ(store_->GetLoadState(ComputerID{1}), ResultSetLoadState::Loaded);
    EXPECT_EQ(changed_, 4);
    EXPECT_FALSE(store_->IsPropertyChanged(kName));
    EXPECT_EQ(store_->GetResult(kName, 1, 0)->GetValue(0), "alpha");
}

// The failure leaves the task as an exception, which `RunAll` counts, and the set goes to Failed.
// In that state a look-up returns empty and queues nothing; the next refresh completion moves the
// set back to Loading with a new task.
TEST_F(RetrievedPropertyResultStoreTest, AFailedLoadIsTriedAgainByTheNextRefresh) {
    source_.results = {{Row(kUsers, 1, {"jane"}), 1}};
    source_.failLoads = true;
    store_->GetResult(kUsers, 1, 2);
    tasks_.RunAll();
    EXPECT_EQ(tasks_.failures, 1);
    EXPECT_EQ(store_->GetLoadState(kUsers), ResultSetLoadState::Failed);
    EXPECT_FALSE(store_->GetResult(kUsers, 1, 2));
    EXPECT_TRUE(tasks_.tasks.empty()) << "not before the next refresh";

    source_.failLoads = false;
    store_->ProcessRefreshComplete();
    EXPECT_EQ(store_->GetLoadState(kUsers), ResultSetLoadState::Loading);
    tasks_.RunAll();
    EXPECT_EQ(store_->GetLoadState(kUsers), ResultSetLoadState::Loaded);
    EXPECT_EQ(store_->GetResult(kUsers, 1, 0)->GetValue(0), "jane");
}

// An entry is kept when either its property's set or its computer's set is loaded. Here only
// computer 2 is loaded, so of two entries for the same property one is dropped and the other kept.
TEST_F(RetrievedPropertyResultStoreTest, ProgressKeepsOnlyWhatIsLoaded) {
    store_->SetLoadState(ComputerID{2}, ResultSetLoadState::Loaded);
    store_->ProcessProgress({Entry(kUsers, 1, {"dropped"}), Entry(kUsers, 2, {"kept"})});
    EXPECT_EQ(changed_, 1);
    EXPECT_TRUE(store_->IsPropertyChanged(kUsers));
    EXPECT_EQ(store_->GetLoadState(kUsers), ResultSetLoadState::NotLoaded) << "the set exists, not loaded";
    EXPECT_FALSE(store_->GetResult(kUsers, 1, 0));
    EXPECT_EQ(store_->GetResult(kUsers, 2, 0)->GetValue(0), "kept");
}

// Walks one set over the change from sparse to dense storage and checks that counts, look-ups and
// shared records come through it unchanged.
TEST_F(RetrievedPropertyResultStoreTest, EqualAnswersShareOneRecordAndLargeSetsTurnDense) {
    store_->SetLoadState(kUsers, ResultSetLoadState::Loaded);
    store_->ProcessProgress({Entry(kUsers, 1, {"a", "b"}), Entry(kUsers, 2, {"a", "b"})});
    // Compares addresses, not values: the two entries arrived with separate records, and the store
    // has to keep one for both.
    EXPECT_EQ(store_->GetResult(kUsers, 1, 0).get(), store_->GetResult(kUsers, 2, 0).get());

    PropertyResultEntries entries;
    // Adds kSparseLimit - 1 results, computers 100 to 25098 at a limit of 25000. With computers 1
    // and 2 that makes 25001, which is still sparse. The values are the seven remainders 0 to 6,
    // so together with "a b" there are 8 distinct records.
    for (ComputerID computer = 100; computer < 100 + PropertyResultSet::kSparseLimit - 1; ++computer)
        entries.push_back(Entry(kUsers, computer, {std::to_string(computer % 7)}));
    store_->ProcessProgress(entries);
    const PropertyResultSet& set = store_->GetResultSet(kUsers, 0);
    EXPECT_FALSE(set.IsDense()) << "25001 results";
    EXPECT_EQ(set.GetCanonicalCount(), 8U);
    // The 25002nd result turns the set dense. The reference taken above stays in use across the
    // change, so it must go on naming the same set.
    store_->ProcessProgress({Entry(kUsers, 3, {"c"})});
    EXPECT_TRUE(set.IsDense());
    EXPECT_EQ(set.GetResultCount(), PropertyResultSet::kSparseLimit + 2);
    EXPECT_EQ(store_->GetResult(kUsers, 105, 0)->GetValue(0), std::to_string(105 % 7));
    EXPECT_EQ(store_->GetResult(kUsers, 2, 0)->GetValue(1), "b");
    EXPECT_EQ(set.GetComputers().size(), PropertyResultSet::kSparseLimit + 2);
    // Computer 99 lies in the gap between 3 and 100. A dense set has to report such a gap as no
    // result.
    EXPECT_FALSE(store_->GetResult(kUsers, 99, 0));

    // Once only the set holds the old answers, the refresh lets them go.
    store_->ProcessProgress({Entry(kUsers, 1, {"z"}), Entry(kUsers, 2, {"z"})});
    store_->ProcessRefreshComplete();
    EXPECT_EQ(set.GetCanonicalCount(), 9U) << "\"a b\" went, \"z\" came";
}

// Takes the three derived sets from their first load through later progress, including failed
// answers and site values that yield no tag.
TEST_F(RetrievedPropertyResultStoreTest, ReservedPropertiesFeedTheDerivedSets) {
    DefineReservedProperties();
    // Computer 1's site answer has no values at all, which is a valid result that subscribes it to
    // nothing.
    source_.results = {{Row(kLocked, 1, {"No"}), 1}, {Row(kLocked, 2, {"Yes"}), 1}, {Row(kSites, 1, {}, true), 1}};
    store_->ProcessRefreshComplete();
    EXPECT_TRUE(store_->IsLoaded());
    EXPECT_EQ(tasks_.tasks.size(), 3U) << "the three reserved sets load";
    tasks_.RunAll();
    EXPECT_TRUE(store_->GetLockedComputers().Contains(1));
    EXPECT_FALSE(store_->GetLockedComputers().Contains(2));
    lockedChanged_ = subscriptionsChanged_ = 0;

    // Both lock answers come in one batch and swap the two computers' membership, yet the locked
    // signal fires once, because it is counted per batch and not per entry.
    store_->ProcessProgress({Entry(kLocked, 2, {"error"}, false, true), Entry(kLocked, 1, {"Yes"}, false)});
    EXPECT_TRUE(store_->GetLockedComputers().Contains(2)) << "a failed lock answer counts as locked";
    EXPECT_FALSE(store_->GetLockedComputers().Contains(1));
    EXPECT_EQ(lockedChanged_, 1);
    EXPECT_EQ(subscriptionsChanged_, 0);

    CapturedLines log;
    LogWriterRegistration registration(
        std::make_unique<CapturingLogWriter>(log, std::initializer_list<std::string>{"critical"}));
    // One character more than the 48 a site tag can hold.
    const std::string longTag(49, 'x');
    // The forms a site value can take: a gather address gives its last part ("updates"); "( tools,
    // 3 ), 4" gives the text inside the parentheses, comma included; "updates, 1" gives what
    // stands before the comma. The opsite address gives no subscription. Computer 2's answer is a
    // failure, but the site listed before its error text still counts.
    store_->ProcessProgress(
        {Entry(kSites, 1,
               {"http://sites.example/cgi-bin/vngather.exe/updates", "http://server:52311/cgi-bin/vngather.exe/opsite7",
                "( tools, 3 ), 4", "http://sites.example/cgi-bin/vngather.exe/" + longTag, "( broken"}),
         Entry(kSites, 2, {"updates, 1", "error"}, true, true)});
    LogManager::Instance().Flush();
    EXPECT_EQ(subscriptionsChanged_, 1);
    EXPECT_TRUE(store_->GetSubscribedComputers("updates").Contains(1));
    EXPECT_TRUE(store_->GetSubscribedComputers("updates").Contains(2)) << "the error text is no site";
    EXPECT_TRUE(store_->GetSubscribedComputers("tools, 3").Contains(1));
    EXPECT_EQ(store_->GetSubscribedComputers("opsite7").Size(), 0U);
    // The overlong tag must be dropped whole and not cut to 48 characters, where it could pass for
    // another site. In an answer it is logged and skipped; as a look-up argument it throws.
    EXPECT_EQ(store_->GetSubscribedComputers(longTag.substr(0, 48)).Size(), 0U);
    EXPECT_THROW(store_->GetSubscribedComputers(longTag), ConstDataCapacityExceeded);
    // One critical line for the whole batch: the unclosed "( broken" leaves none.
    ASSERT_EQ(log.Lines().size(), 1U);
    EXPECT_NE(log.Lines()[0].find("Invalid site tag " + longTag + " for computer 1, discarding."), std::string::npos);

    // A new answer takes the computer out of its former sets.
    store_->ProcessProgress({Entry(kSites, 1, {"tools"})});
    EXPECT_FALSE(store_->GetSubscribedComputers("updates").Contains(1));
    EXPECT_TRUE(store_->GetSubscribedComputers("tools").Contains(1));

    store_->ProcessProgress({Entry(kAdministrators, 3, {"jane", "joe"})});
    EXPECT_TRUE(store_->IsAdministeredBy("jane", 3));
    EXPECT_TRUE(store_->IsAdministeredBy("joe", 3));
    EXPECT_FALSE(store_->IsAdministeredBy("jane", 1));
    // Goes by the reserved key instead of the property id. The result itself keeps the error text,
    // although the derived set merely counts computer 2 as locked.
    EXPECT_EQ(store_->GetReservedPropertyResult(ReservedPropertyKey::Locked, 2, 0)->GetValue(0), "error");
}

// A database whose action site defines no reserved property (one upgraded
// from an old version, say) holds no results of one: none has changed, and
// the refresh step that asks goes on.
TEST_F(RetrievedPropertyResultStoreTest, WithoutReservedPropertiesNoneHasChanged) {
    store_->ProcessProgress({Entry(kUsers, 1, {"jane"})});
    // Asked before the definitions exist, the question is answered with false. That early answer
    // must not stick: the same key has to be found once the properties are defined below.
    EXPECT_FALSE(store_->IsReservedPropertyChanged(ReservedPropertyKey::ComputerName));
    DefineReservedProperties();
    source_.results = {{Row(kName, 1, {"one"}), 1}};
    // Loads the property first, since progress for a set that is not loaded would be dropped and
    // mark nothing as changed.
    ASSERT_TRUE(store_->GetResult(kName, 1, 3));
    store_->ProcessProgress({Entry(kName, 1, {"two"})});
    EXPECT_TRUE(store_->IsReservedPropertyChanged(ReservedPropertyKey::ComputerName));
    EXPECT_FALSE(store_->IsReservedPropertyChanged(ReservedPropertyKey::Locked));
}

TEST_F(RetrievedPropertyResultStoreTest, DeletedComputersLeaveEverySet) {
    // The reserved sets have to be loaded before the entries arrive, or progress would not keep
    // them. The source has no rows, so the loads end as empty sets in the state Loaded.
    DefineReservedProperties();
    store_->ProcessRefreshComplete();
    tasks_.RunAll();
    store_->ProcessProgress({Entry(kLocked, 1, {"No"}, false), Entry(kSites, 1, {"updates"}),
                             Entry(kAdministrators, 1, {"jane"}), Entry(kLocked, 2, {"No"}, false)});
    changed_ = lockedChanged_ = subscriptionsChanged_ = 0;

    store_->ComputersChanged({7}, {});
    EXPECT_EQ(changed_ + lockedChanged_ + subscriptionsChanged_, 0) << "new computers alone change nothing";

    // Computer 1 is in the locked, site and administrator sets and has results of its own; one
    // call clears them all and fires each signal once. Computer 2 shows that the others stay.
    store_->ComputersChanged({}, {1});
    EXPECT_EQ(changed_, 1);
    EXPECT_EQ(lockedChanged_, 1);
    EXPECT_EQ(subscriptionsChanged_, 1);
    EXPECT_FALSE(store_->GetLockedComputers().Contains(1));
    EXPECT_TRUE(store_->GetLockedComputers().Contains(2));
    EXPECT_EQ(store_->GetSubscribedComputers("updates").Size(), 0U);
    EXPECT_FALSE(store_->IsAdministeredBy("jane", 1));
    EXPECT_FALSE(store_->GetResult(kLocked, 1, 0));
}

TEST_F(RetrievedPropertyResultStoreTest, TheRefreshTaskBringsTheChangesOfLoadedSets) {
    source_.results = {{Row(kUsers, 1, {"jane"}), 1}};
    store_->GetResult(kUsers, 1, 3);
    cache_->Update(source_, *store_);  // records the computers and the mark, as the first refresh does

    // Moves the source past the mark recorded above. Both rows changed at 15, so the refresh meets
    // both, and the load state alone decides that `kUsers` takes its new answer while `kName` is
    // left out.
    source_.current = 20;
    source_.results = {{Row(kUsers, 1, {"jane", "joe"}, true), 15}, {Row(kName, 1, {"alpha"}), 15}};
    RunTaskSynchronously(store_->CreateRefreshTask(*background_));
    EXPECT_EQ(store_->GetResult(kUsers, 1, 0)->GetValueCount(), 2U);
    EXPECT_FALSE(store_->GetResult(kName, 1, 0)) << "not loaded, not kept";
    // True because running the task here also runs its completion; no earlier step of this test
    // completes a refresh on the store.
    EXPECT_TRUE(store_->IsLoaded());
    EXPECT_GT(store_->EstimateMemoryUse(), 0U);
}

TEST_F(RetrievedPropertyResultStoreTest, StatisticalBinsAreReadOnceUntilTheResultsChange) {
    const RetrievedPropertyID statistic{7, 20, 1};
    // Builds the insert from the schema's own column names and sets each matching column to 1, so
    // the test need not list them or follow changes in their number.
    Execute(
        "DO $$ DECLARE cols text; vals text; BEGIN "
        "SELECT string_agg(column_name, ', '), string_agg('1', ', ') INTO cols, vals "
        "FROM information_schema.columns WHERE table_schema = current_schema() AND table_name = 'statistical_bins' "
        "AND (column_name LIKE 'integralt%' OR column_name LIKE 'mint%' OR column_name LIKE 'maxt%'); "
        "EXECUTE 'insert into STATISTICAL_BINS (SiteID, AnalysisID, PropertyID, OriginServerID, StartTime, "
        "Duration, ' || cols || ') values (7, 20, 1, 1, 0, 60, ' || vals || ')'; END $$");
    StatisticalBinStore bins(*store_, *foreground_);
    const SharedStatisticalBins first = bins.GetBins(statistic);
    ASSERT_EQ(first->size(), 1U);
    EXPECT_EQ(bins.GetBins(statistic).get(), first.get()) << "read once";
    EXPECT_THROW(bins.GetBins(kUsers), NoSuchRetrievedPropertyID);
    EXPECT_THROW(bins.GetBins(kUsers), NoSuchRetrievedPropertyID) << "remembered as having none";
    // One entry with bins for `statistic` and one that remembers `kUsers` as having none.
    EXPECT_EQ(bins.GetCachedCount(), 2U);

    // A change of another property keeps the entry; a change of its own
    // results drops it, and the page that holds the old bins keeps them.
    store_->SetLoadState(kUsers, ResultSetLoadState::Loaded);
    store_->ProcessProgress({Entry(kUsers, 1, {"x"})});
    EXPECT_EQ(bins.GetCachedCount(), 1U);
    store_->SetLoadState(statistic, ResultSetLoadState::Loaded);
    store_->ProcessProgress({Entry(statistic, 1, {"x"})});
    EXPECT_EQ(bins.GetCachedCount(), 0U);
    EXPECT_EQ(first->size(), 1U);
    // `first` still holds the old bins, so their address cannot have been used again and a
    // different pointer proves a new read.
    EXPECT_NE(bins.GetBins(statistic).get(), first.get()) << "read again";
}

// Runs the store against real rows, with a change that is made early but committed late, so that a
// refresh takes place in between.
TEST_F(RetrievedPropertyResultStoreTest, ResultsFromTheDatabaseLoadAndRefreshByRowVersion) {
    useDatabase_ = true;
    AddSite(7, "Updates__1", "http://sites.example/updates");
    Execute(
        "insert into COMPUTERS (ComputerID, IsDeleted, LastReportTime, ReportNumber) values "
        "(1, 0, '2024-01-01', 1), (2, 0, '2024-01-01', 1)");
    // Two computers answer property 1, and property 2 has a row that nobody loads. The \n are real
    // newlines by the time the text reaches the database, so they end the values as `Row` does.
    Execute(
        "insert into QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, "
        "ResultsCount, ResultsText, ReportNumber) values (7, 20, 1, 1, 0, 0, 1, 'alpha\n', 1), "
        "(7, 20, 1, 2, 0, 1, 2, 'a\nb\n', 1), (7, 20, 2, 1, 0, 0, 1, 'other\n', 1)");
    const RetrievedPropertyID names{7, 20, 1};
    RunTaskSynchronously(store_->CreateRefreshTask(*background_));  // the first refresh: computers and the mark
    ASSERT_TRUE(store_->GetResult(names, 1, 3));
    EXPECT_EQ(store_->GetResult(names, 1, 0)->GetValue(0), "alpha");
    EXPECT_EQ(store_->GetResult(names, 2, 0)->GetValueCount(), 2U);
    EXPECT_FALSE(store_->GetResult(RetrievedPropertyID{7, 20, 2}, 1, 0)) << "not loaded, not kept";

    // A changed answer, and a writer that stays open through a refresh.
    std::unique_ptr<DatabaseConnection> writer = Connect();
    // This update is made before the one to computer 1 but commits after it. A refresh that moved
    // its mark past the later, committed change would miss this row for good, which is what the
    // last expectation guards against.
    auto transaction = std::make_unique<ODBCTransaction>(writer->GetODBCHandle());
    ExecuteSQLStatement(writer->GetODBCHandle(),
                        "update QUESTIONRESULTS set ResultsText = 'slow\n', ResultsCount = 1, ReportNumber = 2 "
                        "where ComputerID = 2 and PropertyID = 1");
    Execute(
        "update QUESTIONRESULTS set ResultsText = 'beta\n', ReportNumber = 2 where ComputerID = 1 and PropertyID = 1");
    RunTaskSynchronously(store_->CreateRefreshTask(*background_));
    // The open transaction must neither hold up the refresh nor show through it: computer 2 keeps
    // its two old values "a" and "b".
    EXPECT_EQ(store_->GetResult(names, 2, 0)->GetValueCount(), 2U) << "not committed yet";
    transaction->Commit();
    transaction.reset();
    RunTaskSynchronously(store_->CreateRefreshTask(*background_));
    // Checked after both refreshes, so it does not tell which of them brought "beta"; the row had
    // been committed before the first.
    EXPECT_EQ(store_->GetResult(names, 1, 0)->GetValue(0), "beta");
    EXPECT_EQ(store_->GetResult(names, 2, 0)->GetValue(0), "slow") << "read once it committed";
}

}  // namespace
