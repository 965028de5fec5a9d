/*
 * Exercises the store of Patchel results through two ways in: rows read from a test database by a
 * refresh run synchronously, and hand-made batches given straight to ProcessProgress. What the
 * store then holds is read back by Patchel, by computer and by pair, and compared with expected
 * values. The cache-file section is written to a string and parsed into a second store, so writer
 * and reader are checked against each other. Computers enter the index as results name them, so
 * the order of rows within a test fixes the index numbers. The last test needs no store and checks
 * the search within a column alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/XML/SimpleXMLParserPL.h"
#include "Store/Patchel/VNTPatchel.h"
#include "Store/Task/ThreadedTaskManager.h"
#include "WebReports/Data/Sessions/PatchelResultTimeSection.h"
#include "WebReports/Data/Sessions/WebReportsStatusUpdater.h"

namespace {

// Knows sites 7 and 9 in both directions and answers nullopt for the rest, so a test can use site
// 11 or the name Unknown__1 as one that cannot be resolved.
SiteNameLookup TwoSites() {
    SiteNameLookup lookup;
    lookup.nameOfSite = [](SiteID site) -> std::optional<std::string> {
        if (site == 7) return std::string("Updates__1");
        if (site == 9) return std::string("Tools__2");
        return std::nullopt;
    };
    lookup.siteOfName = [](const std::string& name) -> std::optional<SiteID> {
        if (name == "Updates__1") return 7;
        if (name == "Tools__2") return 9;
        return std::nullopt;
    };
    return lookup;
}

class PatchelResultTimeStoreTest : public QueryDatabaseTest {
protected:
    // The base class is set up first because the inserts below need its database. Site 8 is the
    // deleted one: results stored under it must not reach the store.
    void SetUp() override {
        QueryDatabaseTest::SetUp();
        AddSite(7, "Updates__1", "http://sites.example/updates");
        AddSite(8, "Gone__1", "http://sites.example/gone", true);
        Execute(
            "insert into COMPUTERS (ComputerID, IsDeleted, LastReportTime, ReportNumber) values "
            "(1, 0, '2024-01-01', 1), (2, 0, '2024-01-01', 1), (3, 0, '2024-01-01', 1)");
    }

    void Refresh(PatchelResultTimeStore& store) { RunTaskSynchronously(store.CreateRefreshTask(*connection_)); }

    // Each id is followed by a space, so one computer gives "1 " and none gives an empty string.
    // The ids come in ascending order, not in index order: computers 50, 30 and 20 with indices 0,
    // 2 and 3 read as "20 30 50 ".
    static std::string Relevant(const PatchelResultTimeStore& store, VNTPatchelID patchel) {
        std::string text;
        for (const ComputerID computer : store.GetRelevantComputers(patchel).ToSet())
            text += std::to_string(computer) + " ";
        return text;
    }

    // The stores keep a reference to this, so it has to outlive them; as a fixture member it does.
    // Two stores in one test share it and therefore its computer numbering.
    ComputerStore computers_;
};

// What the store holds of one Patchel, by computer.
std::map<ComputerID, PatchelResultTime> ResultsOf(const PatchelResultTimeStore& store, VNTPatchelID patchel) {
    // Keyed by computer id, so that two stores can be compared whatever their index order is. A
    // Patchel without a column gives an empty map.
    std::map<ComputerID, PatchelResultTime> results;
    if (const PatchelResultColumn* column = store.FindColumn(patchel))
        for (const StoredPatchelResult& result : column->GetResults())
            results.emplace(store.GetComputerOfIndex(result.GetComputerIndex()), result.GetTime());
    return results;
}

PatchelResultTime ResultOf(const PatchelResultTimeStore& store, VNTPatchelID patchel, ComputerID computer) {
    const StoredPatchelResult* result = store.FindResult(patchel, computer);
    // Throwing fails the test with a message where a null result would otherwise be dereferenced.
    if (result == nullptr) throw std::out_of_range("no such result");
    return result->GetTime();
}

TEST_F(PatchelResultTimeStoreTest, LoadsWholeThenChangesAndComputersFetchedWhole) {
    // One relevant result with times, one that is not relevant, and one under the deleted site 8
    // that the refresh has to pass over.
    Execute(
        "insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, FirstBecameRelevant, LastBecameRelevant, "
        "LastBecameNonRelevant, ReportNumber) values (7, 1, 1, 1, '1970-01-02 00:00:00', '1970-01-03 00:00:00', "
        "NULL, 1), (7, 1, 2, 0, NULL, NULL, '2024-01-01', 1), (8, 1, 1, 1, NULL, NULL, NULL, 1)");
    PatchelResultTimeStore store(computers_);
    EXPECT_FALSE(store.IsLoaded());
    // No column exists before the first refresh, and asking about an unknown Patchel throws
    // instead of answering false.
    EXPECT_THROW(store.IsRelevant({7, 1}, 1), NoSuchVNTPatchelID);
    int signals = 0;
    store.GetChangedSignal().connect([&] { ++signals; });
    Refresh(store);
    EXPECT_TRUE(store.IsLoaded());
    EXPECT_GT(store.GetSequenceNumber(), 0u);
    EXPECT_GE(signals, 2);
    EXPECT_EQ(Relevant(store, {7, 1}), "1 ");
    EXPECT_TRUE(store.HasResultTime({7, 1}, 2));
    EXPECT_FALSE(store.HasResultTime({8, 1}, 1)) << "a deleted site's results are not read";
    const PatchelResultTime first = ResultOf(store, {7, 1}, 1);
    // Midnight of 2 January 1970 is one day after the epoch, 86400 seconds, and 3 January is two
    // days, 172800. The NULL column reads as 0, which stands for never.
    EXPECT_EQ(first.FirstRelevant, 86400);
    EXPECT_EQ(first.LastRelevant, 2 * 86400);
    EXPECT_EQ(first.LastNonRelevant, 0);

    // A later change, and a refresh that reads nothing new still completes.
    Execute("update PATCHELRESULTS set IsRelevant = 1 where ComputerID = 2");
    Refresh(store);
    EXPECT_EQ(Relevant(store, {7, 1}), "1 2 ");
    const std::uint64_t sequence = store.GetSequenceNumber();
    Refresh(store);
    EXPECT_GE(store.GetSequenceNumber(), sequence);

    // A computer added by the computer store is fetched whole; one removed
    // leaves every set.
    Execute("insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, ReportNumber) values (7, 2, 3, 1, 1)");
    // Called directly in place of the computer store's signal. Computer 1 loses its results at
    // once, while computer 3 only becomes pending and has its results read by the next refresh.
    store.ComputersChanged({3}, {1});
    EXPECT_EQ(Relevant(store, {7, 1}), "2 ");
    EXPECT_FALSE(store.HasResultTime({7, 1}, 1));
    EXPECT_EQ(store.GetPendingComputers(), (std::set<ComputerID>{3}));
    Refresh(store);
    EXPECT_EQ(Relevant(store, {7, 2}), "3 ");
    // Completing the refresh takes the computers it fetched whole off the pending set; otherwise
    // each later refresh would read all their results again.
    EXPECT_TRUE(store.GetPendingComputers().empty());
}

TEST_F(PatchelResultTimeStoreTest, TheBeginDateDropsOldResultsThatAreNotRelevant) {
    PatchelResultTimeStore store(computers_, [] { return std::int64_t{1000}; });
    PatchelResultTimeRows rows;
    // Relevant with every time 0 is still kept: the begin date applies only to results that are
    // not relevant.
    rows.push_back({{7, 1}, 1, {1, 0, 0, 0}});
    rows.push_back({{7, 1}, 1, {0, 0, 0, 999}});  // before the date: dropped, stays relevant
    rows.push_back({{7, 1}, 2, {0, 0, 0, 0}});    // never: dropped
    // The limit itself is inside: 1000 is not below 1000, so this row is kept where 999 was
    // dropped.
    rows.push_back({{7, 1}, 3, {0, 0, 0, 1000}});
    store.ProcessProgress(rows);
    EXPECT_EQ(Relevant(store, {7, 1}), "1 ");
    EXPECT_TRUE(ResultOf(store, {7, 1}, 1).IsRelevant);
    EXPECT_FALSE(store.HasResultTime({7, 1}, 2));
    EXPECT_TRUE(store.HasResultTime({7, 1}, 3));
}

// The writer feeds the flattener, which feeds the receiver that appends to the string. The
// document is finished before the return, so the text is complete when it is handed back. The root
// element written here is the level SectionOnly takes off again.
std::string WriteSection(const PatchelResultTimeStore& store) {
    std::string text;
    StringReceiver receiver(text);
    LineFlattener flattener;
    flattener.Attach("\r\n", receiver);
    XMLLineWriter writer(flattener, 0);
    writer.SetNameChecking(false);
    writer.StartDocument("WebReportsSessionExport");
    WritePatchelResultTimeSection(store, TwoSites(), writer);
    writer.Finish();
    return text;
}

// Feeds a document's section to the handler, as the cache-file reader does.
class SectionOnly : public XMLHandler {
public:
    explicit SectionOnly(XMLHandler& section) : section_(section) {}
    void StartElement(ConstData name, const XMLAttributeList& attributes) override {
        // The depth is tested before it is raised here and after it is lowered in EndElement, so
        // both leave out exactly the root. The root starts at depth 0 and is held back, the
        // section starts at 1 and is passed on; on the way out the section's end leaves 1 and is
        // passed on, the root's leaves 0 and is not.
        if (depth_++ > 0) section_.StartElement(name, attributes);
    }
    void EndElement(ConstData name) override {
        if (--depth_ > 0) section_.EndElement(name);
    }
    void Characters(ConstData text) override { section_.Characters(text); }

private:
    XMLHandler& section_;
    int depth_ = 0;
};

void ReadSection(const std::string& text, PatchelResultTimeStore& store) {
    WebReportsStatusUpdater status;
    // Each call makes a new handler, so when a test reads several documents into one store, only
    // the store carries anything over.
    PatchelResultTimeStoreXMLHandler handler(store, status, TwoSites());
    SectionOnly outer(handler);
    SimpleXMLParserPL parser(outer);
    parser.Parse(ConstData(text));
}

TEST_F(PatchelResultTimeStoreTest, TheSectionReadsBackTheSameResults) {
    PatchelResultTimeStore store(computers_);
    PatchelResultTimeRows rows;
    rows.push_back({{7, 1}, 1, {1, 86400, 172800, 0}});
    rows.push_back({{7, 1}, 2, {0, 0, 0, 5}});
    rows.push_back({{9, 4}, 2, {1, 0, 0, 0}});
    rows.push_back({{11, 4}, 2, {1, 0, 0, 0}});  // a site the lookup does not know
    store.ProcessProgress(rows);
    store.ProcessRefreshComplete(77, {});
    const std::string text = WriteSection(store);
    // Three of the four records are counted and written, because site 11 has no name in the
    // lookup.
    EXPECT_NE(text.find("<PatchelResultTimeStore SequenceNumber=\"77\" TotalRecordCount=\"3\">"), std::string::npos);
    EXPECT_EQ(text.find("<FirstRelevant>0<"), std::string::npos) << "times of 0 are not written";

    PatchelResultTimeStore loaded(computers_);
    ReadSection(text, loaded);
    EXPECT_EQ(loaded.GetSequenceNumber(), 77u);
    // Reading the file restores results and sequence number but does not make the store loaded;
    // that takes a completed refresh.
    EXPECT_FALSE(loaded.IsLoaded());
    // The source has three columns; the one of site 11 was never written.
    EXPECT_EQ(loaded.GetColumnCount(), 2u);
    EXPECT_EQ(ResultsOf(loaded, {7, 1}), ResultsOf(store, {7, 1}));
    EXPECT_EQ(ResultsOf(loaded, {9, 4}), ResultsOf(store, {9, 4}));
    EXPECT_EQ(Relevant(loaded, {7, 1}), "1 ");
}

TEST_F(PatchelResultTimeStoreTest, SectionsTheReaderSkips) {
    PatchelResultTimeStore empty(computers_);
    // A store without results writes no section at all, not an empty one.
    EXPECT_EQ(WriteSection(empty).find("PatchelResultTimeStore"), std::string::npos);

    PatchelResultTimeStore store(computers_);
    ReadSection(
        "<r><PatchelResultTimeStore TotalRecordCount=\"1\"><Patchel ID=\"1\" SiteID=\"7\"><pr><cid>1</cid>"
        "<IsRelevant>1</IsRelevant></pr></Patchel></PatchelResultTimeStore></r>",
        store);
    EXPECT_EQ(store.GetColumnCount(), 0u) << "a section without SequenceNumber is ignored";
    // The Patchel whose site name cannot be resolved is skipped along with its results, and
    // reading goes on with the next. Its neighbour is kept, and the IsRelevant text x counts as
    // not relevant.
    ReadSection(
        "<r><PatchelResultTimeStore SequenceNumber=\"5\"><Patchel ID=\"1\" Site=\"Unknown__1\"><pr><cid>1</cid>"
        "</pr></Patchel><Patchel ID=\"2\" SiteID=\"7\"><pr><cid>4</cid><IsRelevant>x</IsRelevant></pr></Patchel>"
        "</PatchelResultTimeStore></r>",
        store);
    EXPECT_EQ(store.GetColumnCount(), 1u);
    EXPECT_FALSE(ResultOf(store, {7, 2}, 4).IsRelevant);
    // A negative time is not skipped like an unknown site: the error leaves the parser and reaches
    // the caller.
    EXPECT_THROW(ReadSection("<r><PatchelResultTimeStore SequenceNumber=\"5\"><Patchel ID=\"1\" SiteID=\"7\"><pr>"
                             "<cid>1</cid><FirstRelevant>-5</FirstRelevant></pr></Patchel>"
                             "</PatchelResultTimeStore></r>",
                             store),
                 NotANumeral);
}

// Batches arrive in any order: a column stays in computer-index order, the
// last row of a pair decides, every computer's list names the columns that
// hold its results, and the change count moves only for a real change.
TEST_F(PatchelResultTimeStoreTest, BatchesInAnyOrderKeepOneResultAPair) {
    PatchelResultTimeStore store(computers_);
    // The last argument becomes LastRelevant even for a row that is not relevant, and so serves as
    // a mark of which row won. Without a begin date such rows are kept.
    const auto row = [](SiteID site, std::int32_t id, ComputerID computer, std::uint8_t relevant, std::int32_t last) {
        return PatchelResultTimeRow{{site, id}, computer, {relevant, 0, last, 0}};
    };
    // Computers numbered in this order: 50 → 0, 10 → 1, 30 → 2, 20 → 3, 40 → 4.
    store.ProcessProgress({row(7, 1, 50, 1, 1), row(7, 1, 10, 0, 2), row(7, 2, 30, 1, 3)});
    // For {7, 1} the indices arrive as 2, 1, 1, 3, out of order and with computer 10 twice, and
    // have to be merged into a column that already holds 0 and 1.
    store.ProcessProgress({row(7, 1, 30, 1, 4), row(7, 1, 10, 1, 5), row(7, 1, 10, 0, 6), row(7, 1, 20, 1, 7),
                           row(7, 2, 40, 0, 8), row(7, 2, 50, 1, 9)});
    const std::uint64_t afterTwo = store.GetChangeCount();

    for (const VNTPatchelID patchel : {VNTPatchelID{7, 1}, VNTPatchelID{7, 2}}) {
        const std::vector<StoredPatchelResult>& results = store.FindColumn(patchel)->GetResults();
        // Strictly less, so this rules out a second result for a computer as well as a wrong
        // order.
        for (std::size_t i = 1; i < results.size(); ++i)
            EXPECT_LT(results[i - 1].GetComputerIndex(), results[i].GetComputerIndex());
    }
    EXPECT_EQ(ResultsOf(store, {7, 1}).size(), 4u);
    EXPECT_EQ(ResultOf(store, {7, 1}, 10).LastRelevant, 6) << "the batch's last row of the pair";
    EXPECT_EQ(ResultOf(store, {7, 1}, 10).IsRelevant, 0);
    EXPECT_EQ(Relevant(store, {7, 1}), "20 30 50 ");
    EXPECT_EQ(ResultsOf(store, {7, 2}).size(), 3u);
    // Nine rows went in, three of them for the pair of {7, 1} and computer 10, which leaves 4 + 3
    // = 7 results.
    EXPECT_EQ(store.GetResultCount(), 7u);

    std::uint32_t fifty = 0;
    ASSERT_TRUE(store.GetComputerIndex().FindIndex(50, fifty));
    const std::vector<PatchelResultTimeStore::ColumnNumber>& columns = store.GetColumnsOfComputer(fifty);
    // Computer 50 got its result of {7, 1} in the first batch and that of {7, 2} in the second, so
    // its list grew across batches.
    EXPECT_EQ(columns.size(), 2u);
    std::uint32_t twenty = 0;
    ASSERT_TRUE(store.GetComputerIndex().FindIndex(20, twenty));
    EXPECT_EQ(store.GetColumnsOfComputer(twenty).size(), 1u);

    // The same rows again change nothing; one changed time does.
    store.ProcessProgress({row(7, 1, 30, 1, 4), row(7, 2, 50, 1, 9)});
    EXPECT_EQ(store.GetChangeCount(), afterTwo);
    // The computer was relevant before and still is; a new time alone has to move the count, since
    // pages show the times too.
    store.ProcessProgress({row(7, 1, 30, 1, 11)});
    EXPECT_GT(store.GetChangeCount(), afterTwo);
    EXPECT_EQ(ResultOf(store, {7, 1}, 30).LastRelevant, 11);

    // A removed computer leaves every column and its list.
    const std::uint64_t beforeRemoval = store.GetChangeCount();
    store.ComputersChanged({}, {50, 10});
    EXPECT_GT(store.GetChangeCount(), beforeRemoval);
    // Computer 50 had two results and computer 10 one, so 7 - 3 = 4 remain.
    EXPECT_EQ(store.GetResultCount(), 4u);
    EXPECT_FALSE(store.HasResultTime({7, 1}, 50));
    EXPECT_FALSE(store.HasResultTime({7, 2}, 50));
    EXPECT_EQ(Relevant(store, {7, 1}), "20 30 ");
    // The index found before the removal can still be asked for; it now names an empty list.
    EXPECT_TRUE(store.GetColumnsOfComputer(fifty).empty());
    EXPECT_TRUE(store.HasResultTime({7, 2}, 40));
}

// The search from the place a computer index gives finds exactly what a
// halving search finds: columns full, with gaps, and one result.
TEST(PatchelResultColumnSearch, FindsEveryIndexAndNoOther) {
    const std::vector<std::vector<std::uint32_t>> columns = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
        {3},
        {0, 100, 101, 102, 5000},
        {7, 8, 9, 10, 11, 40, 41, 42, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99},
        {1000, 1001},
    };
    for (const std::vector<std::uint32_t>& indices : columns) {
        std::vector<StoredPatchelResult> results;
        // Shifting by one leaves the relevance bit 0, so index 3 is stored as 6.
        for (const std::uint32_t index : indices) results.push_back({index << 1, 0, 0, 0});
        // Runs from below the first index of most columns, through the gaps, to one past 5000, the
        // largest index used.
        for (std::uint32_t sought = 0; sought <= 5001; ++sought) {
            const auto found = FindComputerIndexIn(results, sought);
            const bool present = std::find(indices.begin(), indices.end(), sought) != indices.end();
            // An ASSERT, because the iterator is dereferenced below, which is allowed only once it
            // is known not to be the end.
            ASSERT_EQ(found != results.end(), present) << sought;
            if (present) {
                EXPECT_EQ(found->GetComputerIndex(), sought);
            }
        }
    }
    const std::vector<StoredPatchelResult> none;
    EXPECT_TRUE(FindComputerIndexIn(none, 0) == none.end());
}

}  // namespace
