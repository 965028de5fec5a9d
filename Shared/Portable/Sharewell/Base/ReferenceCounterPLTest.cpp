#include "Sharewell/Base/ReferenceCounterPL.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A holder in the style of the temporary file: frees its resource once.
class CountedResource : public ReferenceCounterPL {
public:
    explicit CountedResource(std::atomic<int>* frees) : frees_(frees) {}
    CountedResource(const CountedResource&) = default;
    CountedResource& operator=(const CountedResource&) = delete;
    ~CountedResource() {
        if (ReleaseReference()) frees_->fetch_add(1);
    }

private:
    std::atomic<int>* frees_;
};

TEST(ReferenceCounterPL, CopiesShareOneCount) {
    ReferenceCounterPL first;
    EXPECT_TRUE(first.IsLastReference());
    EXPECT_EQ(first.GetReferenceCount(), 1);
    {
        ReferenceCounterPL second(first);
        EXPECT_FALSE(first.IsLastReference());
        EXPECT_EQ(second.GetReferenceCount(), 2);
        ReferenceCounterPL third;
        third = second;
        EXPECT_EQ(first.GetReferenceCount(), 3);
    }
    EXPECT_TRUE(first.IsLastReference());
}

TEST(ReferenceCounterPL, MovedFromAndReleasedHoldersHaveNoCount) {
    ReferenceCounterPL first;
    ReferenceCounterPL moved(std::move(first));
    EXPECT_EQ(first.GetReferenceCount(), 0);  // NOLINT: inspecting the moved-from holder
    EXPECT_TRUE(first.IsLastReference());
    EXPECT_FALSE(first.ReleaseReference());

    ReferenceCounterPL copy(moved);
    EXPECT_FALSE(copy.ReleaseReference());
    EXPECT_FALSE(copy.ReleaseReference());  // already released
    EXPECT_TRUE(moved.IsLastReference());
    EXPECT_TRUE(moved.ReleaseReference());
}

TEST(ReferenceCounterPL, ResourceIsFreedOnceWhenTheLastCopyGoes) {
    std::atomic<int> frees{0};
    {
        CountedResource original(&frees);
        CountedResource copy(original);
        { CountedResource another(copy); }
        EXPECT_EQ(frees.load(), 0);
    }
    EXPECT_EQ(frees.load(), 1);
}

TEST(ReferenceCounterPL, CopiesDroppedOnManyThreadsFreeOnce) {
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> frees{0};
        {
            std::vector<CountedResource> copies;
            CountedResource original(&frees);
            copies.reserve(8);
            for (int i = 0; i < 8; ++i) copies.push_back(original);
            std::vector<std::thread> threads;
            for (auto& copy : copies) threads.emplace_back([held = std::move(copy)] {});
            for (auto& thread : threads) thread.join();
        }
        // Moved-from copies in the vector hold no count.
        ASSERT_EQ(frees.load(), 1) << "round " << round;
    }
}

}  // namespace
