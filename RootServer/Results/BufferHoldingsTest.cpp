// What each sending address holds of the buffer directory, as the counter
// follows it, and the fair shares the posts meet: the holdings come from the
// files' sender attributes at the walk (so a restart keeps them), from each
// post as it is answered, and leave with each file the filling service takes;
// a relay alone fills the directory to its limit, and a newcomer refused for
// a full directory finds room at its next post while the relay is held to
// its share; an address's posts under way count against its share.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RootServer/Results/ResultsTestSupport.h"
#include "Sharewell/ReportSender/HandedBackReports.h"
#include "Sharewell/ReportSender/ReportSender.h"

namespace {

using namespace results_test;

constexpr std::uint32_t kHoldingsRelay = 0x0A010001;  // 10.1.0.1
constexpr std::uint32_t kHoldingsAgent = 0x0A020001;  // 10.2.0.1
constexpr std::uint32_t kHoldingsOther = 0x0A030001;  // 10.3.0.1

// Polls the condition for up to 20 seconds.
template <class Condition>
bool HoldingsEventually(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class RootServerBufferHoldingsTest : public ResultsFixture {
protected:
    // A post of the body from the address: whether it was taken.
    bool PostFrom(const std::string& body, std::uint32_t address) {
        MemoryClient client(body);
        buffer->HandlePostResults(client, lock, "POST", static_cast<std::uint32_t>(body.size()), nullptr, address);
        return ParseReply(client.written).headers["x-vantrel-zazadivi-status"] == "1";
    }
    void WriteFile(const std::string& name, const std::string& content, const std::string& sender) {
        const std::string path = bufferDirectory + "/" + name;
        std::ofstream(path) << content;
        if (!sender.empty()) {
            ASSERT_TRUE(WriteReportSender(FileLocation(path), sender));
        }
    }
    std::uint64_t FilesOf(const BufferDirCounter& numbers, std::uint32_t sender) const {
        return numbers.GetSenderHolding(sender).files;
    }
    std::uint64_t BytesOf(const BufferDirCounter& numbers, std::uint32_t sender) const {
        return numbers.GetSenderHolding(sender).bytes;
    }
};

TEST_F(RootServerBufferHoldingsTest, HoldingsComeFromTheAttributesAndFollowEveryFileInAndOut) {
    std::filesystem::create_directories(bufferDirectory);
    WriteFile(Name(1), "abc", "10.1.0.1");
    WriteFile(Name(2), "defg", "10.1.0.1");
    WriteFile(Name(3), "hi", "10.2.0.1");
    // Nobody's: no attribute, an attribute that names no address, a file
    // handed back (nothing waits in it).
    WriteFile(Name(4), "nobody", "");
    WriteFile(Name(5), "odd", "10.1.0.1.9");
    WriteFile(HandedBackReportName(Name(6)), "handed back", "10.3.0.1");
    Start();
    EXPECT_EQ(FilesOf(*counter, kHoldingsRelay), 2u);
    EXPECT_EQ(BytesOf(*counter, kHoldingsRelay), 7u);
    EXPECT_EQ(FilesOf(*counter, kHoldingsAgent), 1u);
    EXPECT_EQ(FilesOf(*counter, kHoldingsOther), 0u);
    EXPECT_EQ(counter->GetSenderCount(), 2u);
    EXPECT_EQ(counter->GetEntryCount(), 2u + 5u);

    // A post is its sender's once answered (written over the handed-back
    // file, with the sender of its own), a post's split records alike.
    ASSERT_TRUE(PostFrom("a report", kHoldingsOther));
    EXPECT_EQ(FilesOf(*counter, kHoldingsOther), 1u);
    EXPECT_EQ(BytesOf(*counter, kHoldingsOther), 8u);
    ASSERT_TRUE(PostFrom("another", kHoldingsAgent));
    EXPECT_EQ(FilesOf(*counter, kHoldingsAgent), 2u);

    // The filling service takes files away: deleted, handed back, set aside
    // in another folder.
    std::filesystem::remove(bufferDirectory + "/" + Name(1));
    std::filesystem::rename(bufferDirectory + "/" + Name(2), bufferDirectory + "/" + HandedBackReportName(Name(2)));
    std::filesystem::create_directories(root.Path() + "/bad");
    std::filesystem::rename(bufferDirectory + "/" + Name(3), root.Path() + "/bad/" + Name(3));
    EXPECT_TRUE(HoldingsEventually([this] {
        return FilesOf(*counter, kHoldingsRelay) == 0 && FilesOf(*counter, kHoldingsAgent) == 1;
    })) << FilesOf(*counter, kHoldingsRelay)
        << " " << FilesOf(*counter, kHoldingsAgent);
    EXPECT_EQ(counter->GetSenderCount(), 2u);

    // A file moved in by someone else is looked at, its sender with it.
    WriteFile("_elsewhere", "moved in", "10.1.0.1");
    std::filesystem::rename(bufferDirectory + "/_elsewhere", bufferDirectory + "/" + Name(0x100));
    EXPECT_TRUE(HoldingsEventually([this] { return FilesOf(*counter, kHoldingsRelay) == 1; }));

    // A restart: a new counter's walk finds the same holdings.
    BufferDirCounter restarted;
    restarted.StartFollowing(FileLocation(bufferDirectory));
    for (const std::uint32_t sender : {kHoldingsRelay, kHoldingsAgent, kHoldingsOther}) {
        EXPECT_EQ(FilesOf(restarted, sender), FilesOf(*counter, sender)) << sender;
        EXPECT_EQ(BytesOf(restarted, sender), BytesOf(*counter, sender)) << sender;
    }
    EXPECT_EQ(counter->GetWalkCount(), 1u);
}

// Alone, a relay fills the directory to its limit, by files or by bytes;
// the newcomer refused then contends from that refusal on, so the relay is
// held to its share and the room the filling service frees is the
// newcomer's at its next post.
struct RelayCase {
    const char* name;
    const char* setting;
    std::uint32_t limit;
    int relayPosts;  // what the relay alone gets in
};

class RootServerBufferRelayTest : public RootServerBufferHoldingsTest,
                                  public ::testing::WithParamInterface<RelayCase> {};

TEST_P(RootServerBufferRelayTest, ARelayAloneFillsTheDirectoryAndANewcomerFindsTheRoomFreed) {
    const RelayCase& c = GetParam();
    SetPostResultsNumber(c.setting, c.limit);
    Start();
    const std::string body(100, 'r');
    int taken = 0;
    // Each post waits for the counter to see the last one's file (it takes
    // the changes in batches of a couple of milliseconds).
    while (HoldingsEventually([this] { return CounterMatchesDirectory(); }) && PostFrom(body, kHoldingsRelay)) ++taken;
    EXPECT_EQ(taken, c.relayPosts);

    EXPECT_FALSE(PostFrom(body, kHoldingsAgent));  // full: nobody gets in
    EXPECT_FALSE(PostFrom(body, kHoldingsRelay));
    std::filesystem::remove(bufferDirectory + "/" + Name(1));  // the filling service takes one
    ASSERT_TRUE(HoldingsEventually(
        [&] { return FilesOf(*counter, kHoldingsRelay) == 1u * taken - 1 && CounterMatchesDirectory(); }));
    EXPECT_FALSE(PostFrom(body, kHoldingsRelay));  // above its share now
    EXPECT_TRUE(PostFrom(body, kHoldingsAgent));
}

INSTANTIATE_TEST_SUITE_P(Limits, RootServerBufferRelayTest,
                         ::testing::Values(RelayCase{"ByFiles", "BufferDirectoryMaxCount", 12, 10},
                                           RelayCase{"ByBytes", "BufferDirectoryMaxSize", 1200, 12}),
                         [](const ::testing::TestParamInfo<RelayCase>& relay) { return relay.param.name; });

// At a relay the places are shared from the first file: while an agent
// holds a file, a client posting faster than the relay forwards is held to
// its share (100 among the two and a newcomer, at most a quarter: 25),
// where at a root server it is bounded only once the directory is half
// full (the directory's "." and ".." and the agent's file with its 47).
TEST_F(RootServerBufferHoldingsTest, AtARelayOneClientIsHeldToItsShareFromTheFirstFile) {
    SetPostResultsNumber("BufferDirectoryMaxCount", 100);
    for (const bool relaying : {false, true}) {
        std::filesystem::remove_all(bufferDirectory);
        Start();
        buffer->SetSharesFromFirstFile(relaying);
        ASSERT_TRUE(PostFrom("agent", kHoldingsAgent));
        int taken = 0;
        while (HoldingsEventually([this] { return CounterMatchesDirectory(); }) && PostFrom("flood", kHoldingsOther))
            ++taken;
        EXPECT_EQ(taken, relaying ? 25 : 47) << (relaying ? "at a relay" : "at a root server");
        EXPECT_TRUE(PostFrom("agent's second", kHoldingsAgent));
    }
}

// An address at its share with a post under way is above it for its next
// post: its posts under way count before their files arrive, and a post
// counts at its check, so that an address never holds more than its share
// (before, the check came before the post's own file: an address held its
// share and one more).
TEST_F(RootServerBufferHoldingsTest, PostsUnderWayCountAgainstTheShare) {
    // Three addresses: the share of each is 12 among four, 3.
    SetPostResultsNumber("BufferDirectoryMaxCount", 12);
    Start();
    ASSERT_TRUE(PostFrom("agent", kHoldingsAgent));
    for (int post = 0; post < 2; ++post) ASSERT_TRUE(PostFrom("relay", kHoldingsRelay));
    for (int post = 0; post < 2; ++post) ASSERT_TRUE(PostFrom("other", kHoldingsOther));
    ASSERT_TRUE(HoldingsEventually([this] { return CounterMatchesDirectory(); }));  // 7 entries: contended

    // The relay's third post, within its share when checked, is held
    // while it writes.
    std::mutex gate;
    std::condition_variable changed;
    bool armed = true;
    bool writing = false;
    bool release = false;
    buffer->SetWhileWritingHook([&] {
        std::unique_lock<std::mutex> hold(gate);
        if (!armed) return;
        armed = false;
        writing = true;
        changed.notify_all();
        changed.wait(hold, [&] { return release; });
    });
    std::thread underWay([&] { EXPECT_TRUE(PostFrom("relay's third", kHoldingsRelay)); });
    {
        std::unique_lock<std::mutex> hold(gate);
        changed.wait(hold, [&] { return writing; });
    }
    // Two files and a post under way: the next would take it past its share.
    EXPECT_FALSE(PostFrom("relay's fourth", kHoldingsRelay));
    EXPECT_TRUE(PostFrom("agent's second", kHoldingsAgent));
    {
        const std::lock_guard<std::mutex> hold(gate);
        release = true;
    }
    changed.notify_all();
    underWay.join();
    EXPECT_EQ(FilesOf(*counter, kHoldingsRelay), 3u);
    EXPECT_FALSE(PostFrom("relay's fourth", kHoldingsRelay));
}

// Posts under way at once count against the limits by their declared
// sizes from their checks on: however many arrive together, the directory
// never holds more than its limit. Before, a post under way counted against
// nothing but its sender's share, so all six went in (1,800 bytes against a
// limit of 1,000), as 64 posts of 20 MB from two addresses at once all did
// against 1 GiB.
TEST_F(RootServerBufferHoldingsTest, PostsUnderWayAtOnceCountAgainstTheLimit) {
    SetPostResultsNumber("BufferDirectoryMaxSize", 1000);
    Start();
    std::mutex gate;
    std::condition_variable changed;
    int writing = 0;
    int refused = 0;
    bool release = false;
    buffer->SetWhileWritingHook([&] {
        std::unique_lock<std::mutex> hold(gate);
        ++writing;
        changed.notify_all();
        changed.wait(hold, [&] { return release; });
    });
    std::vector<std::thread> posts;
    for (int post = 0; post < 6; ++post)
        posts.emplace_back([&] {
            if (PostFrom(std::string(300, 'p'), kHoldingsRelay)) return;
            const std::lock_guard<std::mutex> hold(gate);
            ++refused;
            changed.notify_all();
        });
    {
        std::unique_lock<std::mutex> hold(gate);
        changed.wait(hold, [&] { return writing + refused == 6; });
        EXPECT_EQ(writing, 3);
        release = true;
    }
    changed.notify_all();
    for (std::thread& post : posts) post.join();
    EXPECT_TRUE(HoldingsEventually([this] { return CounterMatchesDirectory(); }));
    EXPECT_EQ(counter->GetTotalBytes(), 900u);
    EXPECT_EQ(FilesOf(*counter, kHoldingsRelay), 3u);
}

// A post's place goes to its file when the writer tells of the file before
// its rename, so the post counts once: while the rename and the flush are
// under way, and after. A failed rename gives the place back to the post,
// and a post that ends without a file (cut short, refused) leaves nothing.
TEST_F(RootServerBufferHoldingsTest, APostsPlaceGoesToItsFileOnceAndBackWhenTheRenameFails) {
    std::filesystem::create_directories(bufferDirectory);
    const FileLocation directory(bufferDirectory);
    BufferDirCounter numbers;
    numbers.StartFollowing(directory);
    const auto admit = [&] {
        return numbers.AdmitPost(directory, kHoldingsAgent, 6, 1000, 1u << 30) == BufferAdmission::kTaken;
    };
    {
        ASSERT_TRUE(admit());
        BufferPostHold post(numbers, kHoldingsAgent, 6);
        WriteFile("_" + Name(1), "report", "10.2.0.1");
        numbers.ExpectFileSize(directory, Name(1), 6, BufferDirCounter::Arrival::kRename, kHoldingsAgent, &post);
        EXPECT_FALSE(post.IsHeld());
        EXPECT_EQ(FilesOf(numbers, kHoldingsAgent), 1u);  // the file in the post's place, not beside it
        std::filesystem::rename(bufferDirectory + "/_" + Name(1), bufferDirectory + "/" + Name(1));
        EXPECT_TRUE(HoldingsEventually([&] { return numbers.GetEntryCount() == 3u; }));
        EXPECT_EQ(FilesOf(numbers, kHoldingsAgent), 1u);
    }
    EXPECT_EQ(FilesOf(numbers, kHoldingsAgent), 1u);  // the post gone, its file stays
    EXPECT_EQ(BytesOf(numbers, kHoldingsAgent), 6u);
    {
        ASSERT_TRUE(admit());
        BufferPostHold post(numbers, kHoldingsAgent, 6);
        numbers.ExpectFileSize(directory, Name(2), 6, BufferDirCounter::Arrival::kRename, kHoldingsAgent, &post);
        numbers.DropExpectedSize(directory, Name(2), &post);  // its rename failed
        EXPECT_TRUE(post.IsHeld());
        EXPECT_EQ(FilesOf(numbers, kHoldingsAgent), 2u);  // the post under way still counts
    }
    EXPECT_EQ(FilesOf(numbers, kHoldingsAgent), 1u);
    {
        ASSERT_TRUE(admit());
        const BufferPostHold cut(numbers, kHoldingsAgent, 6);
        EXPECT_EQ(FilesOf(numbers, kHoldingsAgent), 2u);
    }
    EXPECT_EQ(FilesOf(numbers, kHoldingsAgent), 1u);
    EXPECT_EQ(BytesOf(numbers, kHoldingsAgent), 6u);

    // Through the writer: a name taken before the rename fails the post,
    // which leaves nothing of the sender's behind.
    Start();
    buffer->SetBeforeRenameHook([this] { std::ofstream(bufferDirectory + "/" + Name(2)) << "squatter"; });
    EXPECT_FALSE(PostFrom("refused", kHoldingsOther));
    EXPECT_TRUE(HoldingsEventually([this] { return CounterMatchesDirectory(); }));
    EXPECT_EQ(FilesOf(*counter, kHoldingsOther), 0u);
    EXPECT_EQ(FilesOf(*counter, kHoldingsAgent), 1u);
}

}  // namespace
