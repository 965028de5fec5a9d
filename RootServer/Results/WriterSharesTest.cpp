// The writers' posts in turns by address, and the writers shared between
// the posting addresses at their limit: posts whose bodies are all there
// are never refused and wait their turns; an address alone keeps taking
// writers (its posts wait in turn); a streamed post of an address at or
// above its share is refused while another address holds posts, and a post
// that finds every writer taken takes the writer of the slowest streamed
// post on a writer (a second old or more) of the address streaming the
// most, above its share. Posts whole, waiting for a writer or just begun
// keep theirs; with none to take, a post waits until one may be cut for
// it. The clock is the test's.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "RootServer/Results/WriterShares.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kFlooder = 0x0a000001;
constexpr std::uint32_t kOther = 0x0a000002;
constexpr std::uint32_t kAgent = 0x0a000003;

// A post's body as the shares see it: `arrived` of `length` bytes so far
// (all of it unless told).
struct PostBody {
    std::uint64_t length = 1000;
    std::uint64_t arrived = 1000;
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
    // A post of the address at the time: whether it was taken (to wait for
    // its turn).
    bool Post(std::uint32_t address, PostBody& body, std::chrono::milliseconds at) {
        WriterShares::Place place;
        // Served: it leaves the test's places as it leaves the shares.
        const WriterShares::Work work = [this, address](WriterShares::Place served) {
            served_.push_back(address);
            places_.erase(std::find(places_.begin(), places_.end(), served));
        };
        if (!shares_.Admit(address, body.View(), work, place, start_ + at)) return false;
        places_.push_back(place);
        return true;
    }
    // A streamed body: `arrived` of its 1,000 bytes so far.
    PostBody& Streamed(std::uint64_t arrived) {
        bodies_.push_back(std::make_unique<PostBody>());
        bodies_.back()->arrived = arrived;
        return *bodies_.back();
    }
    // A writer that comes free takes the next post in turn.
    WriterShares::Place StartWriter(std::chrono::milliseconds at = {}) {
        WriterShares::Place place;
        EXPECT_TRUE(shares_.TakeNext(place, start_ + at));
        return place;
    }
    // The post leaves (its place is gone from then on).
    void Leave(WriterShares::Place place) {
        places_.erase(std::find(places_.begin(), places_.end(), place));
        shares_.Leave(place);
    }
    // Writers that come free take the next posts in turn.
    void StartWriters(int count, std::chrono::milliseconds at = {}) {
        for (int i = 0; i < count; ++i) StartWriter(at);
    }
    long Ended() const {
        return std::count_if(bodies_.begin(), bodies_.end(), [](const auto& each) { return each->ended; });
    }

    WriterShares shares_{8};  // a quarter: 2
    const WriterShares::Clock::time_point start_ = WriterShares::Clock::now();
    std::vector<WriterShares::Place> places_;
    std::vector<std::unique_ptr<PostBody>> bodies_;
    std::vector<std::uint32_t> served_;
};

TEST_F(RootServerWriterSharesTest, PostsWhoseBodiesAreThereAreNeverRefusedAndTakeTheWritersInTurnsByAddress) {
    // A burst from two addresses, many more posts than writers, then one
    // post of a third: none refused, whoever else holds writers.
    std::vector<PostBody> bodies(40);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(Post(kFlooder, bodies[i], 0ms));
    for (int i = 30; i < 39; ++i) ASSERT_TRUE(Post(kOther, bodies[i], 0ms));
    ASSERT_TRUE(Post(kAgent, bodies[39], 0ms));
    EXPECT_EQ(shares_.GetHeld(), 40u);

    // Each writer that comes free serves the next address's oldest post:
    // the agent's is the third served, not the fortieth.
    for (int i = 0; i < 8; ++i) shares_.RunNext();
    EXPECT_EQ(served_,
              (std::vector<std::uint32_t>{kFlooder, kOther, kAgent, kFlooder, kOther, kFlooder, kOther, kFlooder}));
    EXPECT_EQ(shares_.GetHeld(kAgent), 0u);
    while (shares_.GetHeld() > 0) shares_.RunNext();
    EXPECT_EQ(std::count(served_.begin(), served_.end(), kFlooder), 30);
    EXPECT_EQ(std::count(served_.begin(), served_.end(), kOther), 9);
    WriterShares::Place none;
    EXPECT_FALSE(shares_.TakeNext(none));

    // A post that never ran (its writer could not be started) leaves its
    // address's turn.
    PostBody first, second;
    ASSERT_TRUE(Post(kOther, first, 0ms));
    ASSERT_TRUE(Post(kAgent, second, 0ms));
    shares_.Leave(places_.back());
    WriterShares::Place next;
    ASSERT_TRUE(shares_.TakeNext(next));
    EXPECT_EQ(next->address, kOther);
    EXPECT_FALSE(shares_.TakeNext(none));
    shares_.Leave(next);
    EXPECT_EQ(shares_.GetHeld(), 0u);
}

TEST_F(RootServerWriterSharesTest, AnAddressStreamingSlowlyPastItsShareLosesWhatIsBeyondItOnceAnotherComes) {
    // Eight streamed posts of the flooder on the writers, one far slower
    // than the rest, one that has just begun; and one waiting for a writer.
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(Post(kFlooder, Streamed(0), 0ms));
    StartWriters(7, 0ms);
    for (int i = 0; i < 6; ++i) bodies_[i]->arrived = 300;
    PostBody& slowest = *bodies_[6];
    slowest.arrived = 10;
    PostBody& young = Streamed(0);
    ASSERT_TRUE(Post(kFlooder, young, 9500ms));
    StartWriters(1, 9500ms);
    PostBody& waiting = Streamed(0);
    EXPECT_TRUE(Post(kFlooder, waiting, 10s));  // alone: it waits its turn
    EXPECT_EQ(shares_.GetHeld(kFlooder), 9u);
    EXPECT_EQ(Ended(), 0);

    // The agent's report comes: the flooder, streaming slowly past its
    // share (2 of the 8 writers between two addresses), loses its
    // streamed posts beyond it, the waiting one first, then its slowest on
    // writers; the one just begun keeps its writer.
    PostBody agent;
    EXPECT_TRUE(Post(kAgent, agent, 10s));
    EXPECT_TRUE(waiting.ended);
    EXPECT_TRUE(slowest.ended);
    EXPECT_FALSE(young.ended);
    EXPECT_EQ(Ended(), 7);

    // Its next streamed post is refused at once; its report whose body is
    // there waits its turn.
    EXPECT_FALSE(Post(kFlooder, Streamed(0), 10s));
    PostBody report;
    EXPECT_TRUE(Post(kFlooder, report, 10s));

    // The cut posts on writers leave. The writers that come free answer the
    // waiting post that was cut first, then serve the agent's (a writer was
    // cut for it), then the flooder's report in its turn.
    std::vector<WriterShares::Place> cut;
    std::copy_if(places_.begin(), places_.end(), std::back_inserter(cut),
                 [](auto& place) { return place->running && place->cut; });
    for (const WriterShares::Place& place : cut) Leave(place);
    for (int i = 0; i < 3; ++i) shares_.RunNext();
    EXPECT_EQ(served_, (std::vector<std::uint32_t>{kFlooder, kAgent, kFlooder}));

    // Below the limit again, anyone's streamed post is taken.
    EXPECT_LT(shares_.GetHeld(), 8u);
    EXPECT_TRUE(Post(kFlooder, Streamed(0), 11s));
}

TEST_F(RootServerWriterSharesTest, StreamedPostsArrivingAtAGoodPaceKeepTheirWritersPastTheirShare) {
    // Long reports that stream (the body spool full) from one address hold
    // every writer, two seconds on them, their rests due within a second
    // at their pace: past its share, none is cut, its next streamed post
    // waits its turn, and the agent's report waits for a writer free.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(Post(kFlooder, Streamed(0), 0ms));
    StartWriters(8, 0ms);
    for (int i = 0; i < 8; ++i) bodies_[i]->arrived = 900;
    PostBody agent;
    EXPECT_TRUE(Post(kAgent, agent, 2s));
    EXPECT_TRUE(Post(kFlooder, Streamed(0), 2s));
    EXPECT_FALSE(shares_.IsCut(places_[0], start_ + 2s));
    EXPECT_EQ(Ended(), 0);
    // The others arrive whole; one stalls, and arrives slowly now: it gives
    // its writer to the agent, and the address, known from then on to
    // stream slowly, loses its waiting streamed post past its share too.
    for (int i = 0; i < 8; ++i) bodies_[i]->arrived = i == 3 ? 901 : 1000;
    EXPECT_TRUE(shares_.IsCut(places_[3], start_ + 200s));
    EXPECT_TRUE(bodies_[8]->ended);
    EXPECT_EQ(Ended(), 2);
}

TEST_F(RootServerWriterSharesTest, WithNothingToCutAPostWaitsUntilAStreamedPostMayGiveWay) {
    // Every writer holds a post whose body has arrived (done soon) or a
    // streamed one that has just begun: none is cut.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(Post(i < 7 ? kFlooder : kOther, Streamed(i < 4 ? 1000 : 0), i < 4 ? 0ms : 9500ms));
    StartWriters(8, 9500ms);
    PostBody flooders;
    EXPECT_TRUE(Post(kFlooder, flooders, 10s));  // its report waits its turn
    PostBody agent;
    EXPECT_TRUE(Post(kAgent, agent, 10s));  // it waits for a writer
    // Within its share, holding a post already: it waits too (its turn
    // comes after the agent's), streamed or not; past its share too, while
    // its post on a writer is just begun (it may be quick).
    EXPECT_TRUE(Post(kOther, Streamed(0), 10s));
    PostBody& third = Streamed(0);
    EXPECT_TRUE(Post(kOther, third, 10s));
    PostBody other;
    EXPECT_TRUE(Post(kOther, other, 10s));
    EXPECT_EQ(Ended(), 0);

    // Once the begun posts are a second old, the first of them to ask
    // whether it is cut makes room for a waiting post: the slowest of the
    // flooder's streamed posts goes, and no more once the flooder is down
    // to its share (2 among three addresses); none of the other address,
    // within its share.
    bodies_[5]->arrived = bodies_[6]->arrived = 1;
    EXPECT_FALSE(shares_.IsCut(places_[5], start_ + 10s)) << "still too young";
    EXPECT_EQ(Ended(), 0);
    EXPECT_FALSE(shares_.IsCut(places_[5], start_ + 10600ms)) << "faster than the slowest";
    EXPECT_TRUE(bodies_[4]->ended);
    EXPECT_TRUE(shares_.IsCut(places_[4], start_ + 10600ms));
    EXPECT_FALSE(shares_.IsCut(places_[6], start_ + 11s)) << "the flooder is within its share now";
    // The other address's post on a writer is a second old with its body
    // still arriving: its newest waiting streamed post, past its share, is
    // cut; the rest are within it.
    EXPECT_TRUE(third.ended);
    EXPECT_FALSE(bodies_[7]->ended);
    EXPECT_EQ(Ended(), 2);

    // The cut post's writer answers the waiting post that was cut, ahead
    // of all; then the post a writer was cut for goes ahead of the
    // flooder's turn, and the writers of the posts whose bodies were there
    // serve the waiting posts in turn.
    Leave(places_[4]);
    shares_.RunNext();
    for (int i = 0; i < 4; ++i) Leave(places_.front());
    for (int i = 0; i < 4; ++i) shares_.RunNext();
    EXPECT_EQ(served_, (std::vector<std::uint32_t>{kOther, kAgent, kFlooder, kOther, kOther}));
    while (!places_.empty()) Leave(places_.front());
    EXPECT_EQ(shares_.GetHeld(), 0u);
}

}  // namespace
