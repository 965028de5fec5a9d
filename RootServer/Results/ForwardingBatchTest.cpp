#include "RootServer/Results/ForwardingBatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RootServer/Results/ResultsTestSupport.h"
#include "Sharewell/ReportSender/ReportInflation.h"
#include "Sharewell/ReportSender/ReportSender.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

using results_test::MakeBundle;
using results_test::MakeRecords;
using results_test::Name;

class ForwardingBatchTest : public ::testing::Test {
protected:
    void Write(std::uint64_t number, const std::string& content, const std::string& sender = "",
               const std::string& agent = "") {
        const std::string path = folder_.Path() + "/" + Name(number);
        std::ofstream(path, std::ios::binary) << content;
        if (!sender.empty()) {
            ASSERT_TRUE(WriteReportSender(FileLocation(path), sender));
        }
        if (!agent.empty()) {
            ASSERT_TRUE(WriteReportAgent(FileLocation(path), agent));
        }
    }
    // A batch of a queue that knows nothing yet.
    std::vector<std::string> Choose(const ForwardingBounds& bounds, bool* asItIs = nullptr) {
        ForwardingQueue fresh;
        const ForwardingBatch batch = fresh.Choose(FileLocation(folder_.Path()), bounds, [] { return false; });
        if (asItIs) *asItIs = batch.asItIs;
        return Names(batch);
    }
    // The next batch of the fixture's queue, which the parent takes: its
    // files are deleted, as the forward does.
    ForwardingBatch Forward(const ForwardingBounds& bounds) {
        const ForwardingBatch batch = queue_.Choose(FileLocation(folder_.Path()), bounds, [] { return false; });
        queue_.Forwarded(batch);
        for (const FileLocation& file : batch.files) std::filesystem::remove(file.GetSystemPath());
        return batch;
    }
    static std::vector<std::string> Names(const ForwardingBatch& batch) {
        std::vector<std::string> names;
        for (const FileLocation& file : batch.files) names.push_back(file.GetLeafName());
        return names;
    }
    static ForwardingBounds Bounds(std::uint32_t files, std::uint64_t records, std::uint64_t decompressed,
                                   std::uint32_t depth = 15) {
        ForwardingBounds bounds;
        bounds.files = files;
        bounds.recordBytes = records;
        bounds.decompressedBytes = decompressed;
        bounds.depth = depth;
        return bounds;
    }

    test_support::TemporaryFolder folder_{"forwarding-test"};
    ForwardingQueue queue_;
};

// What the parent decompresses of a file counts as its record and, for an
// archive, its records and those of every archive among them, as the
// parent's root server and filling service count them: a file exactly at
// the bound is chosen, one byte less sends it alone as it is; a damaged
// archive counts as past any bound.
TEST_F(ForwardingBatchTest, ArchivesCountWhatEveryLevelDecompresses) {
    const std::string message(1000, 'm');
    const std::string agent = MakeBundle({message});                // one record: 1,015 bytes
    const std::string relay = MakeBundle({agent, agent, message});  // three records and two agents'
    std::string damaged = relay;
    damaged[9] = static_cast<char>(damaged[9] ^ 0x55);
    struct Case {
        const char* name;
        std::string content;
        std::uint64_t decompressed;  // its record's bytes and what its archives hold
    };
    const Case cases[] = {
        {"plain", message, 15 + message.size()},
        {"agent's archive", agent, 15 + agent.size() + 1015},
        {"relay's archive", relay, 15 + relay.size() + MakeRecords({agent, agent, message}).size() + 2 * 1015},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder_.Path());
        std::filesystem::create_directories(folder_.Path());
        Write(1, c.content);
        Write(2, "a second file");
        bool asItIs = false;
        EXPECT_EQ(Choose(Bounds(500, 1u << 20, c.decompressed), &asItIs), (std::vector<std::string>{Name(1)}))
            << c.name;
        EXPECT_FALSE(asItIs) << c.name;
        EXPECT_EQ(Choose(Bounds(500, 1u << 20, c.decompressed - 1), &asItIs), (std::vector<std::string>{Name(1)}))
            << c.name;
        EXPECT_TRUE(asItIs) << c.name;
    }
    std::filesystem::remove(folder_.Path() + "/" + Name(1));
    Write(1, damaged);
    bool asItIs = false;
    EXPECT_EQ(Choose(Bounds(500, 1u << 20, 1u << 20), &asItIs), (std::vector<std::string>{Name(1)}));
    EXPECT_TRUE(asItIs);
}

// Files go in name order while the bundle stays within its count and both
// its bounds in bytes; a first file past them alone goes as it is.
TEST_F(ForwardingBatchTest, FilesGoInNameOrderWithinTheCountAndTheBytes) {
    const std::string report(985, 'r');  // a record of 1,000 bytes
    for (std::uint64_t number = 10; number > 0; --number) Write(number, report);
    std::ofstream(folder_.Path() + "/_" + Name(11)) << "being written";
    const std::vector<std::string> firstFour = {Name(1), Name(2), Name(3), Name(4)};
    bool asItIs = true;
    EXPECT_EQ(Choose(Bounds(4, 1u << 20, 1u << 20), &asItIs), firstFour);
    EXPECT_FALSE(asItIs);
    EXPECT_EQ(Choose(Bounds(500, 4500, 1u << 20)), firstFour);
    EXPECT_EQ(Choose(Bounds(500, 1u << 20, 4000)), firstFour);
    EXPECT_EQ(Choose(Bounds(500, 1u << 20, 1u << 20)).size(), 10u);

    // An agent's archive that inflates far past its size counts as it
    // inflates; one past the bound alone is sent as it is.
    std::filesystem::remove(folder_.Path() + "/" + Name(1));
    Write(1, MakeBundle({std::string(5000, '0')}));
    EXPECT_EQ(Choose(Bounds(500, 1u << 20, 7000)), (std::vector<std::string>{Name(1), Name(2)}));
    EXPECT_EQ(Choose(Bounds(500, 1u << 20, 4000), &asItIs), (std::vector<std::string>{Name(1)}));
    EXPECT_TRUE(asItIs);
}

// Each sender's files take turns with the others', and a child relay's with
// each other by the agent it named for them, each agent's in name order; the
// sender (and its agent) that led a batch goes last in the next one's turns.
// A batch of one agent's files names it: the agent a child relay named, else
// the sender.
TEST_F(ForwardingBatchTest, FilesGoInTurnsBySenderAndByTheAgentsARelayNamed) {
    const std::string flooder = "10.0.0.1";
    const std::string agent = "10.0.0.2";
    const std::string relay = "10.0.0.3";
    const std::string first = "10.1.0.1";
    const std::string second = "10.1.0.2";
    for (std::uint64_t number = 1; number <= 20; ++number) Write(number, "flood " + std::to_string(number), flooder);
    Write(21, "agent's first", agent);
    Write(22, "agent's second", agent);
    for (std::uint64_t number = 23; number <= 28; ++number)
        Write(number, "relayed " + std::to_string(number), relay, number % 2 == 1 ? first : second);

    const ForwardingBounds bounds = Bounds(6, 1u << 20, 1u << 20);
    ForwardingBatch batch = Forward(bounds);
    EXPECT_EQ(Names(batch), (std::vector<std::string>{Name(1), Name(21), Name(23), Name(2), Name(22), Name(24)}));
    EXPECT_FALSE(batch.asItIs);
    EXPECT_EQ(batch.agent, 0u);  // several agents' files
    // The flooder led: the relay leads now, its first agent again (the
    // relay did not lead), and the flooder has two files more than the
    // agent that had only two.
    batch = Forward(bounds);
    EXPECT_EQ(Names(batch), (std::vector<std::string>{Name(25), Name(3), Name(26), Name(4), Name(27), Name(5)}));
    // The relay's first agent led it: its second leads the relay's turns.
    batch = Forward(Bounds(5, 1u << 20, 1u << 20));
    EXPECT_EQ(Names(batch), (std::vector<std::string>{Name(6), Name(28), Name(7), Name(8), Name(9)}));
    EXPECT_EQ(batch.agent, 0u);
    // The flooder's files alone: named.
    batch = Forward(Bounds(5, 1u << 20, 1u << 20));
    EXPECT_EQ(Names(batch), (std::vector<std::string>{Name(10), Name(11), Name(12), Name(13), Name(14)}));
    EXPECT_EQ(batch.agent, ParseReportSenderAddress(flooder));
    // One agent a relay named: the agent, not the relay.
    std::filesystem::remove_all(folder_.Path());
    std::filesystem::create_directories(folder_.Path());
    Write(30, "relayed again", relay, first);
    Write(31, "and again", relay, first);
    batch = Forward(bounds);
    EXPECT_EQ(Names(batch), (std::vector<std::string>{Name(30), Name(31)}));
    EXPECT_EQ(batch.agent, ParseReportSenderAddress(first));
}

// A file that goes alone leads a batch only in its sender's turn: the files
// of the others go in the batches between, and the alone file's own agent's
// later files wait behind it, so its reports stay in their order.
TEST_F(ForwardingBatchTest, AFileThatGoesAloneWaitsForItsTurnAndHoldsOnlyItsOwnAgentsFiles) {
    const std::string jammer = "10.0.0.1";
    const std::string agent = "10.0.0.2";
    std::string damaged = MakeBundle({"a report"});
    damaged[9] = static_cast<char>(damaged[9] ^ 0x55);
    Write(1, damaged, jammer);
    Write(2, damaged, jammer);
    Write(3, "the jammer's own report", jammer);
    Write(4, "agent's first", agent);
    Write(5, "agent's second", agent);
    const ForwardingBounds bounds = Bounds(500, 1u << 20, 1u << 20);
    ForwardingBatch batch = Forward(bounds);
    EXPECT_EQ(Names(batch), (std::vector<std::string>{Name(1)}));
    EXPECT_TRUE(batch.asItIs);
    EXPECT_EQ(batch.agent, ParseReportSenderAddress(jammer));
    batch = Forward(bounds);
    EXPECT_EQ(Names(batch), (std::vector<std::string>{Name(4), Name(5)}));
    EXPECT_EQ(batch.agent, ParseReportSenderAddress(agent));
    batch = Forward(bounds);
    EXPECT_EQ(Names(batch), (std::vector<std::string>{Name(2)}));
    EXPECT_TRUE(batch.asItIs);
    batch = Forward(bounds);
    EXPECT_EQ(Names(batch), (std::vector<std::string>{Name(3)}));
    EXPECT_FALSE(batch.asItIs);
    EXPECT_TRUE(Forward(bounds).files.empty());
}

// A bundle adds a level of nesting: a file whose content is nested as deep
// as the parent's filling service reads goes alone, as it is, adding none;
// one a level less goes in a bundle. And a file that inflates past what
// honest content does goes alone, however far within the bytes of a bundle,
// so that a bundle holds honest content only.
TEST_F(ForwardingBatchTest, FilesNestedToTheDepthOrInflatingPastHonestContentGoAlone) {
    const std::string report = "a report";
    const std::string agents = MakeBundle({report});          // depth 1
    const std::string relays = MakeBundle({agents, report});  // depth 2
    const std::string deeper = MakeBundle({relays});          // depth 3
    struct Case {
        const char* name;
        std::string content;
        bool alone;
    };
    std::string bomb = MakeBundle({std::string(65000, 'a')});
    bomb = MakeBundle(std::vector<std::string>(30, bomb));
    const Case cases[] = {
        {"a plain report", report, false},
        {"an agent's archive", agents, false},
        {"a relay's bundle", relays, false},
        {"nested to the depth", deeper, true},
        {"a bomb", bomb, true},
    };
    ASSERT_LT(bomb.size() * kMostHonestInflation, 30u * 65000);
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder_.Path());
        std::filesystem::create_directories(folder_.Path());
        Write(1, c.content);
        Write(2, "a second file");
        bool asItIs = false;
        const std::vector<std::string> batch = Choose(Bounds(500, 64u << 20, 64u << 20, 3), &asItIs);
        EXPECT_EQ(asItIs, c.alone) << c.name;
        EXPECT_EQ(batch.size(), c.alone ? 1u : 2u) << c.name;
    }
}

// The bounds for a parent leave room for what compression adds to records
// it cannot shrink, so that the post stays within the parent's post length.
TEST_F(ForwardingBatchTest, BoundsLeaveRoomForCompression) {
    const ForwardingBounds defaults = BoundsForParent(0, 20971520, 20971520);
    EXPECT_EQ(defaults.files, 1u);
    EXPECT_EQ(defaults.decompressedBytes, 20971520u);
    EXPECT_LT(defaults.recordBytes, 20971520u - 20971520u / 1000);
    EXPECT_GT(defaults.recordBytes, 20971520u - 20971520u / 100);
    const std::uint64_t postLength = 1u << 20;
    const ForwardingBounds bounds = BoundsForParent(500, postLength, postLength);
    std::string incompressible;
    std::uint64_t state = 1;
    while (incompressible.size() < bounds.recordBytes - 15) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        incompressible += static_cast<char>(state >> 56);
    }
    EXPECT_LE(MakeBundle({incompressible}).size(), postLength);
}

}  // namespace
