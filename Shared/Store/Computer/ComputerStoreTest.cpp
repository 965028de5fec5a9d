#include "Store/Computer/ComputerStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/Schema/SchemaTestSupport.h"
#include "Store/Task/SectionTestSupport.h"

namespace {

Instant InstantAt(std::uint64_t seconds, std::uint64_t micros = 0) {
    return Instant() + TimeInterval::Seconds(seconds) + TimeInterval::Microseconds(micros);
}

class ComputerStoreTest : public testing::Test {
protected:
    void SetUp() override {
        store_.GetComputersChangedSignal().connect([this](const ComputerSet& added, const ComputerSet& deleted) {
            calls_.push_back({added, deleted});
            // Listeners still find the indices of the deleted computers
            // they knew.
            for (ComputerID computer : deleted) {
                if (added.count(computer) != 0) continue;
                std::uint32_t index = 0;
                EXPECT_TRUE(store_.GetComputerIndex().FindIndex(computer, index)) << computer;
            }
        });
        store_.GetChangedSignal().connect([this] { ++changes_; });
    }

    std::uint32_t IndexOf(ComputerID computer) const {
        std::uint32_t index = 0;
        EXPECT_TRUE(store_.GetComputerIndex().FindIndex(computer, index)) << computer;
        return index;
    }

    ComputerStore store_;
    std::vector<std::pair<ComputerSet, ComputerSet>> calls_;
    int changes_ = 0;
};

TEST_F(ComputerStoreTest, TheFirstLoadIsAnnouncedOnlyByItsCompletion) {
    store_.ProcessRefreshProgress({{1, InstantAt(100)}, {2, InstantAt(200)}}, {});
    EXPECT_TRUE(calls_.empty()) << "an empty store reports no new computers";
    EXPECT_EQ(changes_, 1);
    store_.ProcessRefreshComplete(77);
    ASSERT_EQ(calls_.size(), 1U);
    EXPECT_TRUE(calls_[0].first.empty());
    EXPECT_TRUE(calls_[0].second.empty());
    EXPECT_TRUE(store_.IsLoaded());
    EXPECT_EQ(store_.GetSequence(), 77U);
    EXPECT_EQ(changes_, 2);
    EXPECT_EQ(store_.GetComputerIDs(), (ComputerSet{1, 2}));
    EXPECT_EQ(store_.GetAllComputersMembership().Size(), 2U);

    store_.ProcessRefreshComplete(78);
    EXPECT_EQ(calls_.size(), 1U) << "a refresh without rows fires nothing once loaded";
    EXPECT_EQ(changes_, 2);
    EXPECT_EQ(store_.GetSequence(), 78U);
}

TEST_F(ComputerStoreTest, IncrementalChangesReportNewAndDeletedComputers) {
    store_.LoadStoreSection({{1, InstantAt(100)}, {2, InstantAt(200)}}, 50);
    EXPECT_TRUE(calls_.empty()) << "a section load is no change of computers";
    EXPECT_FALSE(store_.IsLoaded());
    const std::uint32_t indexOfOne = IndexOf(1);

    // 3 is new; 4 appears and goes in the same refresh; 1 goes.
    store_.ProcessRefreshProgress({{2, InstantAt(250)}, {3, InstantAt(300)}, {4, InstantAt(400)}}, {1, 4});
    ASSERT_EQ(calls_.size(), 1U);
    EXPECT_EQ(calls_[0].first, (ComputerSet{3, 4}));
    EXPECT_EQ(calls_[0].second, (ComputerSet{1, 4}));
    EXPECT_EQ(store_.GetComputerIDs(), (ComputerSet{2, 3}));
    EXPECT_EQ(store_.GetLastReportTime(2), InstantAt(250));
    EXPECT_THROW(store_.GetLastReportTime(1), NoSuchComputerID);
    EXPECT_NE(IndexOf(3), indexOfOne) << "a computer new in the same update never gets a released index";

    std::uint32_t index = 0;
    EXPECT_FALSE(store_.GetComputerIndex().FindIndex(1, index)) << "released after the signal";
    store_.ProcessRefreshProgress({{9, InstantAt(900)}}, {});
    EXPECT_EQ(IndexOf(9), indexOfOne) << "the next new computer takes the freed index";
}

TEST_F(ComputerStoreTest, TheSectionRoundTripsInWholeSeconds) {
    store_.ProcessRefreshProgress({{1, InstantAt(100, 999999)}, {4000000000U, InstantAt(4000000000ULL)}}, {});
    store_.ProcessRefreshComplete(123456789012ULL);
    RecordingStatusUpdater status;
    const std::string document =
        WriteSectionDocument([&](XMLLineWriter& writer) { store_.WriteStoreSection(writer, status); });
    EXPECT_NE(document.find("<ComputerStore SequenceNumber=\"123456789012\" TotalRecordCount=\"2\">"),
              std::string::npos)
        << document;
    EXPECT_NE(document.find("<Computer cid=\"1\" lrt=\"100\""), std::string::npos) << document;
    EXPECT_EQ(status.Statuses().front(), "Writing out 2 computer records...");

    ComputerStore loaded;
    ComputerStoreXMLHandler handler(loaded, status);
    ReadSectionDocument(handler, document);
    EXPECT_EQ(loaded.GetSequence(), 123456789012ULL);
    EXPECT_EQ(loaded.GetComputerIDs(), (ComputerSet{1, 4000000000U}));
    EXPECT_EQ(loaded.GetLastReportTime(1), InstantAt(100)) << "the sub-second part is dropped";
    EXPECT_EQ(loaded.GetLastReportTime(4000000000U), InstantAt(4000000000ULL));
    EXPECT_EQ(status.Statuses().back(), "Importing computers (2 records)...");
}

TEST_F(ComputerStoreTest, SectionReaderSkipsWhatItCannotUse) {
    const struct {
        const char* name;
        const char* section;
        std::uint64_t sequence;
        ComputerSet computers;
    } cases[] = {
        {"no sequence", "<ComputerStore TotalRecordCount=\"1\"><Computer cid=\"1\" lrt=\"5\"/></ComputerStore>", 0, {}},
        {"no attributes", "<ComputerStore><Computer cid=\"1\" lrt=\"5\"/></ComputerStore>", 0, {}},
        {"incomplete computers",
         "<ComputerStore SequenceNumber=\"9\"><Computer cid=\"1\"/><Computer lrt=\"5\"/>"
         "<Computer cid=\"2\" lrt=\"6\"/></ComputerStore>",
         9,
         {2}},
        {"nested computers",
         "<ComputerStore SequenceNumber=\"9\"><Other><Computer cid=\"1\" lrt=\"5\"/></Other>"
         "<Computer cid=\"2\" lrt=\"6\"><Computer cid=\"3\" lrt=\"6\"/></Computer></ComputerStore>",
         9,
         {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComputerStore loaded;
        RecordingStatusUpdater status;
        ComputerStoreXMLHandler handler(loaded, status);
        SimpleXMLParserPL(handler).Parse(c.section);
        EXPECT_EQ(loaded.GetSequence(), c.sequence);
        EXPECT_EQ(loaded.GetComputerIDs(), c.computers);
    }

    ComputerStore loaded;
    RecordingStatusUpdater status;
    ComputerStoreXMLHandler handler(loaded, status);
    SimpleXMLParserPL(handler).Parse(
        "<ComputerStore SequenceNumber=\"9\"><Computer cid=\"2\" lrt=\"6\"/><Computer cid=\"2\" lrt=\"8\"/>"
        "</ComputerStore>");
    EXPECT_EQ(loaded.GetLastReportTime(2), InstantAt(8)) << "the later element wins";
}

}  // namespace
