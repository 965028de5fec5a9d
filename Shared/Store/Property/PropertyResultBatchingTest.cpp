#include "Store/Property/PropertyResultBatching.h"

#include <gtest/gtest.h>

#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Store/Property/MemoryResultSource.h"

namespace {

class CountingStore : public PropertyResultProcessor {
public:
    void ProcessProgress(const PropertyResultEntries& entries) override { batches.push_back(entries.size()); }
    std::vector<std::size_t> batches;
};

class ApplyingReceiver : public ForegroundTaskReceiver {
public:
    void Receive(std::unique_ptr<ForegroundTask> task, const std::type_info& tag) override {
        tags.push_back(&tag);
        task->Run();
    }
    std::vector<const std::type_info*> tags;
};

MemoryResultRow Row(std::uint32_t count, bool plural, const std::string& text) {
    MemoryResultRow row;
    row.Property = RetrievedPropertyID{1, 2, 3};
    row.Computer = 5;
    row.ResultsCount = count;
    row.IsPlural = plural;
    row.ResultsText = text;
    return row;
}

}  // namespace

TEST(PropertyResultBatcher, ExactBatchSizeGivesOneBatchAndThenOnlyTheCompletion) {
    CountingStore store;
    ApplyingReceiver receiver;
    PropertyResultBatcher batcher(store, 3, receiver, typeid(int));
    for (int i = 0; i < 3; ++i) batcher.ReceiveRow(Row(1, false, "x\n").View());
    bool completed = false;
    batcher.Finish([&] { completed = true; });
    EXPECT_EQ(store.batches, (std::vector<std::size_t>{3}));
    EXPECT_TRUE(completed);
    ASSERT_EQ(receiver.tags.size(), 2u);
    EXPECT_EQ(*receiver.tags[1], typeid(int));
}

TEST(PropertyResultBatcher, InvalidRowsAreLoggedAndDropped) {
    CapturedLines record;
    LogWriterRegistration registration(
        std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"critical"}));
    CountingStore store;
    ApplyingReceiver receiver;
    PropertyResultBatcher batcher(store, 100, receiver, typeid(int));
    batcher.ReceiveRow(Row(2, false, "a\nb\n").View());
    batcher.ReceiveRow(Row(1, false, "ok\n").View());
    batcher.Finish([] {});
    EXPECT_EQ(store.batches, (std::vector<std::size_t>{1}));
    LogManager::Instance().Flush();
    ASSERT_EQ(record.Lines().size(), 1u);
    EXPECT_EQ(record.Lines()[0],
              "WARNING: Discarded question result: Invalid question result: !(isPlural || resultsCount == 1)");
}

TEST(PropertyResultBatcher, RefreshWithoutRowsPostsOnlyTheCompletion) {
    CountingStore store;
    ApplyingReceiver receiver;
    PropertyResultBatcher batcher(store, 10, receiver, typeid(int));
    batcher.Finish([] {});
    EXPECT_TRUE(store.batches.empty());
    EXPECT_EQ(receiver.tags.size(), 1u);
}

TEST(RowPerformanceCounter, ReportsEveryIntervalAndAtTheEnd) {
    CapturedLines record;
    LogWriterRegistration registration(
        std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"performance"}));
    RowPerformanceCounter counter(2, "performance");
    for (int i = 0; i < 3; ++i) counter.ReceiveRow(Row(1, false, "x\n").View());  // no BeginRows: no time
    counter.EndRows();
    LogManager::Instance().Flush();
    EXPECT_EQ(record.Lines(), (std::vector<std::string>{"2 rows, 0 sec", "3 rows, 0 sec"}));
}
