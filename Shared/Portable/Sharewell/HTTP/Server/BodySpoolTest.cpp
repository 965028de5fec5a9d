// The body spool's bytes at its total, shared between the addresses that
// hold them as the connection places are: nobody bounded below the total,
// an address alone or above its share streams the rest (never cut for its
// share), one within it gets the room of the slowest body (a second old or
// more) of the address holding the most, and a body that has arrived
// whole, or one that has just begun, keeps its room. The clock is the test's: each body begins and reserves at a time
// of the case's choosing.

#include <gtest/gtest.h>

#include <chrono>

#include "Sharewell/HTTP/Server/BodySpool.h"
#include "Sharewell/HTTP/Server/PlaceShares.h"

namespace {

using namespace std::chrono_literals;
using Cut = BodySpool::Cut;

constexpr std::uint32_t kFlooder = 0x0a000001;
constexpr std::uint32_t kRelay = 0x0a000002;
constexpr std::uint32_t kAgent = 0x0a000003;

TEST(SharewellHTTPPlaceShares, TheLimitAmongTheHoldersAndANewcomerAtMostTheCap) {
    EXPECT_EQ(FairShareOfPlaces(1000, 0, true, 25), 250u);   // one alone: the cap
    EXPECT_EQ(FairShareOfPlaces(1000, 1, false, 25), 250u);  // the holder alone
    EXPECT_EQ(FairShareOfPlaces(1000, 4, true, 25), 200u);   // four and a newcomer
    EXPECT_EQ(FairShareOfPlaces(1000, 4, false, 25), 250u);  // four, the asker among them
    EXPECT_EQ(FairShareOfPlaces(64, 40, true, 25), 1u);      // at least one
    EXPECT_EQ(FairShareOfPlaces(3, 1, true, 25), 0u);        // less than a place: no shares
    EXPECT_EQ(FairShareOfPlaces(~0ull, 1, true, 25), ~0ull / 100 * 25 + ~0ull % 100 * 25 / 100);
}

class SharewellHTTPBodySpoolTest : public ::testing::Test {
protected:
    SharewellHTTPBodySpoolTest() : spool_("", 1 << 20, 1000) {}

    BodySpool spool_;
    const BodySpool::Clock::time_point start_ = BodySpool::Clock::now();
};

TEST_F(SharewellHTTPBodySpoolTest, AnAddressAloneFillsItAndStreamsTheRest) {
    BodySpool::Body& first = spool_.Begin(kRelay, start_);
    BodySpool::Body& second = spool_.Begin(kRelay, start_);
    EXPECT_TRUE(spool_.Reserve(first, 600, start_ + 5s));
    EXPECT_TRUE(spool_.Reserve(second, 400, start_ + 5s));
    EXPECT_FALSE(spool_.Reserve(second, 1, start_ + 5s));  // the rest streams
    EXPECT_EQ(second.GetCut(), Cut::kNone);
    EXPECT_EQ(spool_.GetBytesHeld(), 1000u);
    spool_.End(first);
    EXPECT_EQ(spool_.GetBytesHeld(kRelay), 400u);
    spool_.End(second);
    EXPECT_EQ(spool_.GetBytesHeld(), 0u);
}

TEST_F(SharewellHTTPBodySpoolTest, AnAddressWithinItsShareTakesTheRoomOfTheSlowestBodyOfTheOneAbove) {
    // The flooder holds the whole spool in three bodies: two old, one of
    // them slower, and one that has just begun.
    BodySpool::Body& fast = spool_.Begin(kFlooder, start_);
    BodySpool::Body& slow = spool_.Begin(kFlooder, start_);
    BodySpool::Body& young = spool_.Begin(kFlooder, start_ + 10s);
    ASSERT_TRUE(spool_.Reserve(fast, 400, start_ + 1s));
    ASSERT_TRUE(spool_.Reserve(slow, 300, start_ + 9s));
    ASSERT_TRUE(spool_.Reserve(young, 300, start_ + 10s));

    // The agent's body is within its share (1000 among two: the cap, 250).
    BodySpool::Body& agent = spool_.Begin(kAgent, start_ + 10s);
    EXPECT_TRUE(spool_.Reserve(agent, 200, start_ + 10s));
    EXPECT_EQ(slow.GetCut(), Cut::kRoomForAnother);  // 300 bytes in 10 s: the slowest a second old
    EXPECT_EQ(fast.GetCut(), Cut::kNone);
    EXPECT_EQ(young.GetCut(), Cut::kNone);
    EXPECT_EQ(spool_.GetBytesHeld(kFlooder), 700u);
    EXPECT_EQ(spool_.GetBytesHeld(), 900u);
    EXPECT_FALSE(spool_.Reserve(slow, 1, start_ + 10s));  // a body cut takes nothing more

    // Above its share with another address holding bytes, the flooder's
    // body that asks for more, and a new one, find no room: they stream
    // their rests, none of its bodies cut for it (before, the one that
    // asked was cut, and a new one refused at its start).
    EXPECT_FALSE(spool_.Reserve(fast, 200, start_ + 10s));
    BodySpool::Body& next = spool_.Begin(kFlooder, start_ + 10s);
    EXPECT_FALSE(spool_.Reserve(next, 200, start_ + 10s));
    for (BodySpool::Body* body : {&fast, &young, &next}) EXPECT_EQ(body->GetCut(), Cut::kNone);
    EXPECT_EQ(spool_.GetBytesHeld(kFlooder), 700u);
    for (BodySpool::Body* body : {&fast, &slow, &young, &agent, &next}) spool_.End(*body);
    EXPECT_EQ(spool_.GetBytesHeld(), 0u);
}

TEST_F(SharewellHTTPBodySpoolTest, BodiesWholeOrJustBegunKeepTheirRoom) {
    // The flooder holds a body that has arrived whole, the relay one that
    // has just begun: both above their shares, neither to be cut.
    BodySpool::Body& whole = spool_.Begin(kFlooder, start_);
    ASSERT_TRUE(spool_.Reserve(whole, 400, start_));
    spool_.Close(whole);
    BodySpool::Body& young = spool_.Begin(kRelay, start_ + 4500ms);
    ASSERT_TRUE(spool_.Reserve(young, 600, start_ + 4500ms));
    // The agent's body finds no room to take: it streams, nobody is cut.
    BodySpool::Body& agent = spool_.Begin(kAgent, start_ + 5s);
    EXPECT_FALSE(spool_.Reserve(agent, 100, start_ + 5s));
    for (BodySpool::Body* body : {&whole, &young, &agent}) EXPECT_EQ(body->GetCut(), Cut::kNone);
    EXPECT_EQ(spool_.GetBytesHeld(), 1000u);
    // A second later the young body is old enough to give its room.
    EXPECT_TRUE(spool_.Reserve(agent, 100, start_ + 6s));
    EXPECT_EQ(young.GetCut(), Cut::kRoomForAnother);
    EXPECT_EQ(whole.GetCut(), Cut::kNone);
    for (BodySpool::Body* body : {&whole, &young, &agent}) spool_.End(*body);
    EXPECT_EQ(spool_.GetBytesHeld(), 0u);
}

}  // namespace
