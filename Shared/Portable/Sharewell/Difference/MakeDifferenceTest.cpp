#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Sharewell/Difference/DifferenceTestSupport.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/TestSupport/CaseName.h"

namespace {

std::string RandomBytes(std::mt19937& random, std::size_t size) {
    std::string bytes(size, '\0');
    std::uniform_int_distribution<int> byte(0, 255);
    for (char& c : bytes) c = static_cast<char>(byte(random));
    return bytes;
}

// A copy of the text with `changes` spots changed: each spot replaces,
// inserts or deletes a run of up to 64 bytes.
std::string Mutate(std::mt19937& random, std::string text, std::size_t changes) {
    std::uniform_int_distribution<int> kind(0, 2);
    std::uniform_int_distribution<std::size_t> runLength(1, 64);
    for (std::size_t change = 0; change < changes; ++change) {
        const std::size_t at =
            text.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random);
        const std::size_t run = runLength(random);
        switch (kind(random)) {
            case 0: text.replace(at, std::min(run, text.size() - at), RandomBytes(random, run)); break;
            case 1: text.insert(at, RandomBytes(random, run)); break;
            default: text.erase(at, std::min(run, text.size() - at)); break;
        }
    }
    return text;
}

// Blocks of the text in another order.
std::string ShuffleBlocks(std::mt19937& random, const std::string& text, std::size_t blockSize) {
    std::vector<std::string> blocks;
    for (std::size_t at = 0; at < text.size(); at += blockSize) blocks.push_back(text.substr(at, blockSize));
    std::shuffle(blocks.begin(), blocks.end(), random);
    std::string shuffled;
    for (const std::string& block : blocks) shuffled += block;
    return shuffled;
}

struct FilePair {
    std::string name;
    std::string newBytes;
    std::string oldBytes;
    // The difference must be at most this many bytes (0: no bound checked).
    std::size_t sizeBound = 0;
};

// The name alone in test listings, not the megabytes of the pair.
void PrintTo(const FilePair& pair, std::ostream* out) { *out << pair.name; }

std::vector<FilePair> FilePairs() {
    std::mt19937 random(20240611);
    const std::string base = RandomBytes(random, 300000);
    const std::string big = RandomBytes(random, 4u << 20);
    std::vector<FilePair> pairs;
    pairs.push_back({"both empty", "", "", 0});
    pairs.push_back({"empty old", base, "", 0});
    pairs.push_back({"empty new", "", base, 1});
    pairs.push_back({"identical", base, base, 16});
    pairs.push_back({"identical across many windows", big, big, 16});
    pairs.push_back({"appended", base + RandomBytes(random, 5000), base, 5100});
    pairs.push_back({"prepended a little", RandomBytes(random, 1000) + base, base, 1100});
    pairs.push_back({"prepended far more than a window", RandomBytes(random, 100000) + base, base, 0});
    pairs.push_back({"shuffled blocks", ShuffleBlocks(random, base, 20000), base, 0});
    pairs.push_back({"a few changes", Mutate(random, base, 20), base, 4000});
    pairs.push_back({"text lines", std::string(70000, 'a') + "\nline\n" + std::string(70000, 'b'),
                     std::string(70000, 'a') + std::string(70000, 'b'), 200});
    pairs.push_back({"random 4 MB pair", RandomBytes(random, 4u << 20), RandomBytes(random, 4u << 20), 0});
    pairs.push_back({"4 MB with 1 percent changed", Mutate(random, big, 650), big, 0});
    return pairs;
}

class MakeDifferencePairs : public TestFolder, public ::testing::WithParamInterface<FilePair> {};

}  // namespace

TEST_P(MakeDifferencePairs, ExpandingReproducesTheNewFile) {
    const FilePair& pair = GetParam();
    RecordingDifferenceReceiver operations;
    const std::string difference = DifferenceOf(Path(), pair.newBytes, pair.oldBytes, &operations);
    EXPECT_EQ(operations.begins, 1);
    EXPECT_EQ(operations.ends, 1);
    // Literal and copied bytes make up the new file; no Copy is shorter than
    // a block the engine accepts, nor reaches past the old file.
    EXPECT_EQ(operations.Total('I') + operations.Total('C'), pair.newBytes.size());
    EXPECT_LE(operations.Total('S') + operations.Total('C'), pair.oldBytes.size());
    for (const RecordedOperation& operation : operations.operations) {
        if (operation.kind == 'C') {
            EXPECT_GE(operation.count, kShortestCopiedBlock);
        }
    }
    const std::string rebuilt = ExpandDifference(Path(), difference, pair.oldBytes);
    ASSERT_EQ(rebuilt.size(), pair.newBytes.size());
    EXPECT_TRUE(rebuilt == pair.newBytes);
    if (pair.sizeBound != 0) {
        EXPECT_LE(difference.size(), pair.sizeBound);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MakeDifferencePairs, ::testing::ValuesIn(FilePairs()),
                         [](const ::testing::TestParamInfo<FilePair>& pair) { return CaseName(pair.param.name); });

class MakeDifferenceEdges : public TestFolder {};

TEST_F(MakeDifferenceEdges, OperationsOfTheSimpleShapes) {
    std::mt19937 random(7);
    const std::string text = RandomBytes(random, 100000);
    {
        RecordingDifferenceReceiver operations;
        DifferenceOf(Path(), text, text, &operations);
        for (const RecordedOperation& operation : operations.operations) {
            EXPECT_EQ(operation.kind, 'C');
        }
        EXPECT_EQ(operations.Total('C'), text.size());
    }
    {
        RecordingDifferenceReceiver operations;
        DifferenceOf(Path(), text, "", &operations);
        std::string inserted;
        for (const RecordedOperation& operation : operations.operations) {
            EXPECT_EQ(operation.kind, 'I');
            inserted += operation.bytes;
        }
        EXPECT_TRUE(inserted == text);
    }
    {
        RecordingDifferenceReceiver operations;
        const std::string difference = DifferenceOf(Path(), "", text, &operations);
        EXPECT_EQ(operations.Total('I'), 0u);
        EXPECT_EQ(operations.Total('C'), 0u);
        EXPECT_EQ(difference, "");
    }
}

TEST_F(MakeDifferenceEdges, CommonBlocksShorterThan32BytesStayLiteral) {
    std::mt19937 random(11);
    for (const std::size_t common : {31u, 32u}) {
        const std::string shared = RandomBytes(random, common);
        const std::string newBytes = shared + "X" + RandomBytes(random, 40);
        const std::string oldBytes = shared + "Y" + RandomBytes(random, 40);
        RecordingDifferenceReceiver operations;
        DifferenceOf(Path(), newBytes, oldBytes, &operations);
        EXPECT_EQ(operations.Total('C'), common == 32 ? 32u : 0u) << common;
    }
}

TEST_F(MakeDifferenceEdges, RandomPairsAlwaysRoundTrip) {
    std::mt19937 random(424242);
    std::uniform_int_distribution<std::size_t> size(0, 200000);
    std::uniform_int_distribution<std::size_t> changes(0, 40);
    for (int round = 0; round < 60; ++round) {
        const std::string oldBytes = RandomBytes(random, size(random));
        std::string newBytes;
        switch (round % 3) {
            case 0: newBytes = Mutate(random, oldBytes, changes(random)); break;
            case 1: newBytes = ShuffleBlocks(random, oldBytes, 1 + size(random) % 5000); break;
            default: newBytes = RandomBytes(random, size(random)); break;
        }
        const std::string difference = DifferenceOf(Path(), newBytes, oldBytes);
        ASSERT_TRUE(ExpandDifference(Path(), difference, oldBytes) == newBytes) << "round " << round;
    }
}
