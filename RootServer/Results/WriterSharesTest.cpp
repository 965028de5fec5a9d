// The writers shared between the posting addresses at their limit: nobody
// bounded below it, an address alone keeps taking them (its posts wait in
// turn), one at or above its share is refused while another holds writers,
// and one within its share takes the writer of the slowest streamed post on
// a writer (a second old or more) of the address holding the most. Posts
// whole, waiting for a writer or just begun keep theirs; with none to take,
// a newcomer waits (until a post may be cut for it) and an address holding
// writers already is refused. The clock is the test's.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "RootServer/Results/WriterShares.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kFlooder = 0x0a000001;
constexpr std::uint32_t kOther = 0x0a000002;
constexpr std::uint32_t kAgent = 0x0a000003;

// A post's body as the shares see it: `arrived` of `length` bytes so far.
struct PostBody {
    std::uint64_t length = 1000;
    std::uint64_t arrived = 0;
    bool ended = false;
    WriterShares::Body View() {
        WriterShares::Body body;
        body.length = length;
        body.arrived = [this] { return arrived; };
        body.end = [this] { ended = true; };
        return body;
    }
};

class RootServerWriterSharesTest : public ::testing::Test {
protected:
    // A post of the address at the time: whether it was taken.
    bool Post(std::uint32_t address, PostBody& body, std::chrono::milliseconds at, bool start = true) {
        WriterShares::Place place;
        if (!shares_.Admit(address, body.View(), place, start_ + at)) return false;
        if (start) shares_.Started(place);
        places_.push_back(place);
        return true;
    }

    WriterShares shares_{8};  // a quarter: 2
    const WriterShares::Clock::time_point start_ = WriterShares::Clock::now();
    std::vector<WriterShares::Place> places_;
};

TEST_F(RootServerWriterSharesTest, AnAddressAloneTakesEveryWriterAndOthersTakeTheirShares) {
    std::vector<std::unique_ptr<PostBody>> bodies;
    const auto body = [&bodies](std::uint64_t arrived) -> PostBody& {
        bodies.push_back(std::make_unique<PostBody>());
        bodies.back()->arrived = arrived;
        return *bodies.back();
    };
    // Eight streamed posts of the flooder, one far slower than the rest,
    // one that has just begun; and one waiting for a writer.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(Post(kFlooder, body(500), 0ms));
    PostBody& slowest = body(10);
    ASSERT_TRUE(Post(kFlooder, slowest, 0ms));
    PostBody& young = body(0);
    ASSERT_TRUE(Post(kFlooder, young, 10500ms));
    PostBody& waiting = body(0);
    EXPECT_TRUE(Post(kFlooder, waiting, 0ms, false));  // alone: it waits its turn
    EXPECT_EQ(shares_.GetHeld(kFlooder), 9u);
    for (auto& each : bodies) EXPECT_FALSE(each->ended);

    // The agent (within its share) takes the slowest's writer, which is cut.
    PostBody agent;
    EXPECT_TRUE(Post(kAgent, agent, 10s));
    EXPECT_TRUE(slowest.ended);
    EXPECT_TRUE(shares_.IsCut(places_[6]));
    EXPECT_FALSE(young.ended);
    EXPECT_FALSE(waiting.ended);

    // With another address holding a writer, the flooder, far above its
    // share, is refused at once.
    PostBody refused;
    EXPECT_FALSE(Post(kFlooder, refused, 10s));
    EXPECT_EQ(shares_.GetHeld(kFlooder), 9u);

    // Another address within its share: the next slowest, a second old.
    PostBody other;
    EXPECT_TRUE(Post(kOther, other, 11s));
    EXPECT_EQ(std::count_if(bodies.begin(), bodies.end(), [](auto& each) { return each->ended; }), 2);
    EXPECT_FALSE(young.ended);
    // Its second post too (the share is 2); its third is refused.
    PostBody second;
    EXPECT_TRUE(Post(kOther, second, 11s));
    PostBody third;
    EXPECT_FALSE(Post(kOther, third, 11s));
    EXPECT_EQ(std::count_if(bodies.begin(), bodies.end(), [](auto& each) { return each->ended; }), 3);

    // The cut posts leave, and some more: the writers are below the limit
    // again, and anyone is taken.
    std::size_t left = 0;
    for (const WriterShares::Place& place : places_)
        if (shares_.IsCut(place) || left < 3) {
            left += shares_.IsCut(place) ? 0 : 1;
            shares_.Leave(place);
        }
    EXPECT_LT(shares_.GetHeld(), 8u);
    PostBody later;
    WriterShares::Place place;
    EXPECT_TRUE(shares_.Admit(kFlooder, later.View(), place, start_ + 12s));
}

TEST_F(RootServerWriterSharesTest, WithNothingToCutANewcomerWaitsAndAnAddressHoldingWritersIsRefused) {
    // Every writer holds a post whose body has arrived (done soon) or one
    // that has just begun: none is cut.
    std::vector<std::unique_ptr<PostBody>> bodies;
    for (int i = 0; i < 8; ++i) {
        bodies.push_back(std::make_unique<PostBody>());
        bodies.back()->arrived = i < 4 ? bodies.back()->length : 0;
        ASSERT_TRUE(Post(i < 7 ? kFlooder : kOther, *bodies.back(), i < 4 ? 0ms : 9500ms));
    }
    PostBody agent;
    EXPECT_TRUE(Post(kAgent, agent, 10s, false));  // it waits for a writer
    PostBody other;
    EXPECT_FALSE(Post(kOther, other, 10s));  // within its share, holding one already: refused
    for (auto& each : bodies) EXPECT_FALSE(each->ended);

    // Once the begun posts are a second old, the first of them to ask
    // whether it is cut makes room for the waiting agent: the slowest of
    // the flooder's streamed posts goes, one post and no more.
    bodies[5]->arrived = bodies[6]->arrived = 1;
    EXPECT_FALSE(shares_.IsCut(places_[5], start_ + 10s)) << "still too young";
    for (auto& each : bodies) EXPECT_FALSE(each->ended);
    EXPECT_FALSE(shares_.IsCut(places_[5], start_ + 10600ms)) << "faster than the slowest";
    EXPECT_TRUE(bodies[4]->ended);
    EXPECT_TRUE(shares_.IsCut(places_[4], start_ + 10600ms));
    EXPECT_FALSE(bodies[7]->ended) << "the other address is within its share";
    EXPECT_FALSE(shares_.IsCut(places_[6], start_ + 11s)) << "the agent has its room";
    EXPECT_EQ(std::count_if(bodies.begin(), bodies.end(), [](auto& each) { return each->ended; }), 1);
    for (const WriterShares::Place& place : places_) shares_.Leave(place);
    EXPECT_EQ(shares_.GetHeld(), 0u);
}

}  // namespace
