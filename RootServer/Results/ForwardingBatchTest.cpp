#include "RootServer/Results/ForwardingBatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RootServer/Results/ResultsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

using results_test::MakeBundle;
using results_test::MakeRecords;
using results_test::Name;

class ForwardingBatchTest : public ::testing::Test {
protected:
    void Write(std::uint64_t number, const std::string& content) {
        std::ofstream(folder_.Path() + "/" + Name(number), std::ios::binary) << content;
    }
    std::vector<std::string> Choose(const ForwardingBounds& bounds, bool* asItIs = nullptr) {
        const ForwardingBatch batch = ChooseForwardingBatch(FileLocation(folder_.Path()), bounds, [] { return false; });
        if (asItIs) *asItIs = batch.asItIs;
        std::vector<std::string> names;
        for (const FileLocation& file : batch.files) names.push_back(file.GetLeafName());
        return names;
    }
    static ForwardingBounds Bounds(std::uint32_t files, std::uint64_t records, std::uint64_t decompressed) {
        ForwardingBounds bounds;
        bounds.files = files;
        bounds.recordBytes = records;
        bounds.decompressedBytes = decompressed;
        return bounds;
    }

    test_support::TemporaryFolder folder_{"forwarding-test"};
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
