// The plug-in slots' one queue for every event loop: a slot freed goes to
// the oldest waiter that may take it, on whichever loop it waits, and is
// its own from then on; an address at its limit keeps its place while the
// ones behind it go on; a waiter that leaves hands its place or its slot on.
// (The loopback suite runs it on real loops and sockets: HostileClientTest.)

#include "Sharewell/HTTP/Server/PlugInSlots.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Outcome = PlugInSlots::Outcome;

constexpr std::uint32_t kA = 0x0a000001;
constexpr std::uint32_t kB = 0x0a000002;
constexpr std::uint32_t kC = 0x0a000003;
constexpr std::uint32_t kD = 0x0a000004;

// Slots with three loops, each counting its wake-ups.
class PlugInSlotsTest : public ::testing::Test {
protected:
    void MakeSlots(std::size_t limit, std::size_t perAddressLimit) {
        slots_ = std::make_unique<PlugInSlots>(limit, perAddressLimit);
        for (int& wakes : wakes_) slots_->AddLoop([&wakes] { ++wakes; });
    }
    Outcome Ask(std::uint32_t address, int& waiter, PlugInSlots::LoopId loop = 0) {
        return slots_->AcquireOrWait(address, &waiter, loop);
    }
    std::vector<void*> Given(PlugInSlots::LoopId loop) {
        std::vector<void*> given;
        slots_->TakeGiven(loop, given);
        return given;
    }

    std::unique_ptr<PlugInSlots> slots_;
    int wakes_[3] = {};
    int holder_ = 0, first_ = 0, second_ = 0, third_ = 0, fourth_ = 0;
};

TEST_F(PlugInSlotsTest, AFreedSlotGoesToTheOldestWaiterOfAnyLoopAndLaterAskersWaitBehindIt) {
    MakeSlots(1, 0);
    EXPECT_EQ(Ask(kA, holder_), Outcome::kTaken);
    EXPECT_EQ(Ask(kB, first_, 2), Outcome::kAllTaken);
    EXPECT_EQ(Ask(kC, second_, 0), Outcome::kAllTaken);
    EXPECT_EQ(Ask(kD, third_, 1), Outcome::kAllTaken);
    EXPECT_EQ(slots_->GetWaiting(), 3u);

    slots_->Release(kA);
    // The slot is the oldest waiter's before its loop looks: one asking
    // now, on another loop, waits behind the rest.
    EXPECT_EQ(wakes_[2], 1);
    EXPECT_EQ(wakes_[0] + wakes_[1], 0);
    EXPECT_EQ(Ask(kA, fourth_, 0), Outcome::kAllTaken);
    EXPECT_EQ(Given(0), std::vector<void*>{});
    EXPECT_EQ(Given(2), std::vector<void*>{&first_});
    EXPECT_EQ(slots_->GetInUse(kB), 1u);

    slots_->Release(kB);
    EXPECT_EQ(Given(0), std::vector<void*>{&second_});
    slots_->Release(kC);
    EXPECT_EQ(Given(1), std::vector<void*>{&third_});
    slots_->Release(kD);
    EXPECT_EQ(Given(0), std::vector<void*>{&fourth_});
    EXPECT_EQ(slots_->GetWaiting(), 0u);
    EXPECT_EQ(slots_->GetInUse(), 1u);
}

TEST_F(PlugInSlotsTest, AnAddressAtItsLimitKeepsItsPlaceWhileTheOnesBehindItGoOn) {
    MakeSlots(2, 1);
    EXPECT_EQ(Ask(kA, holder_), Outcome::kTaken);
    EXPECT_EQ(Ask(kB, first_), Outcome::kTaken);
    EXPECT_EQ(Ask(kA, second_), Outcome::kAddressFull);
    EXPECT_EQ(Ask(kC, third_, 1), Outcome::kAllTaken);
    EXPECT_EQ(Ask(kC, fourth_, 2), Outcome::kAllTaken);

    // B's slot cannot go to A's waiter: the next one, of C, takes it, and
    // C's second waits for C's own.
    slots_->Release(kB);
    EXPECT_EQ(Given(0), std::vector<void*>{});
    EXPECT_EQ(Given(1), std::vector<void*>{&third_});
    // A's own slot goes to A's waiter, older than C's second.
    slots_->Release(kA);
    EXPECT_EQ(Given(0), std::vector<void*>{&second_});
    EXPECT_EQ(Given(2), std::vector<void*>{});
    slots_->Release(kC);
    EXPECT_EQ(Given(2), std::vector<void*>{&fourth_});
    // An address below its limit while every slot is taken waits for any.
    EXPECT_EQ(Ask(kD, holder_), Outcome::kAllTaken);
}

TEST_F(PlugInSlotsTest, AWaiterThatLeavesHandsItsPlaceOrItsSlotToTheNext) {
    MakeSlots(1, 0);
    EXPECT_EQ(Ask(kA, holder_), Outcome::kTaken);
    EXPECT_EQ(Ask(kB, first_, 0), Outcome::kAllTaken);
    EXPECT_EQ(Ask(kC, second_, 1), Outcome::kAllTaken);
    EXPECT_EQ(Ask(kD, third_, 2), Outcome::kAllTaken);
    EXPECT_EQ(Ask(kD, fourth_, 2), Outcome::kAllTaken);

    // Closed while it waits: its place goes.
    slots_->CancelWait(&first_);
    EXPECT_EQ(slots_->GetWaiting(), 3u);
    // Closed once it was given its slot, before its loop took it: the slot
    // goes on, and its loop finds nothing.
    slots_->Release(kA);
    EXPECT_EQ(wakes_[1], 1);
    slots_->CancelWait(&second_);
    EXPECT_EQ(Given(1), std::vector<void*>{});
    EXPECT_EQ(Given(2), std::vector<void*>{&third_});
    // A loop that goes takes its waiters with it, the slot given to one of
    // them going on.
    MakeSlots(1, 0);
    EXPECT_EQ(Ask(kA, holder_), Outcome::kTaken);
    EXPECT_EQ(Ask(kB, first_, 2), Outcome::kAllTaken);
    EXPECT_EQ(Ask(kC, second_, 2), Outcome::kAllTaken);
    EXPECT_EQ(Ask(kD, third_, 1), Outcome::kAllTaken);
    slots_->Release(kA);
    slots_->RemoveLoop(2);
    EXPECT_EQ(Given(1), std::vector<void*>{&third_});
    EXPECT_EQ(slots_->GetWaiting(), 0u);
    EXPECT_EQ(slots_->GetInUse(), 1u);
}

TEST_F(PlugInSlotsTest, SlotsThatRaisedLimitsFreeGoToTheWaitersInTheirOrder) {
    MakeSlots(1, 1);
    EXPECT_EQ(Ask(kA, holder_), Outcome::kTaken);
    EXPECT_EQ(Ask(kA, first_, 1), Outcome::kAddressFull);
    EXPECT_EQ(Ask(kB, second_, 0), Outcome::kAllTaken);
    EXPECT_EQ(Ask(kC, third_, 1), Outcome::kAllTaken);
    slots_->SetLimits(4, 2);
    EXPECT_EQ(Given(1), (std::vector<void*>{&first_, &third_}));
    EXPECT_EQ(Given(0), std::vector<void*>{&second_});
    // One wake-up for a loop however many slots it was given at once.
    EXPECT_EQ(wakes_[1], 1);
    EXPECT_EQ(slots_->GetInUse(), 4u);
}

}  // namespace
