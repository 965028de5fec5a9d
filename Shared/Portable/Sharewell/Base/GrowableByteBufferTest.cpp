#include "Sharewell/Base/GrowableByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Sharewell/Base/Exceptions.h"

namespace {

std::string Written(const GrowableByteBuffer& buffer) { return buffer.GetWritten().ToString(); }

}  // namespace

TEST(BaseGrowableByteBuffer, ConstructionStartsOnTheStorageUnlessTheMinimumIsLarger) {
    struct Case {
        std::size_t minimum;
        bool onHeap;
        std::size_t capacity;
    };
    const Case cases[] = {{0, false, 8}, {8, false, 8}, {9, true, 9}, {100, true, 100}};
    for (const Case& c : cases) {
        char storage[8];
        GrowableByteBuffer buffer(MutableData(storage, sizeof storage), c.minimum);
        EXPECT_EQ(buffer.IsOnHeap(), c.onHeap) << c.minimum;
        EXPECT_EQ(buffer.GetCapacity(), c.capacity) << c.minimum;
        EXPECT_EQ(buffer.GetWrittenSize(), 0u) << c.minimum;
        EXPECT_EQ(buffer.GetRemaining().size(), c.capacity) << c.minimum;
        EXPECT_EQ(buffer.GetWritePosition() == reinterpret_cast<unsigned char*>(storage), !c.onHeap) << c.minimum;
    }
}

TEST(BaseGrowableByteBuffer, ReservingMoreThanIsLeftKeepsTheBytesWritten) {
    struct Case {
        std::size_t reserve;
        bool moves;
        std::size_t capacity;
    };
    // Storage of 8 bytes, 5 of them written: 3 are left.
    const Case cases[] = {{0, false, 8}, {3, false, 8}, {4, true, 9}, {1000, true, 1005}};
    for (const Case& c : cases) {
        char storage[8];
        GrowableByteBuffer buffer(MutableData(storage, sizeof storage));
        buffer.Write("hello");
        buffer.Reserve(c.reserve);
        EXPECT_EQ(buffer.IsOnHeap(), c.moves) << c.reserve;
        EXPECT_EQ(buffer.GetCapacity(), c.capacity) << c.reserve;
        EXPECT_GE(buffer.GetRemaining().size(), c.reserve) << c.reserve;
        EXPECT_EQ(Written(buffer), "hello") << c.reserve;
    }
}

TEST(BaseGrowableByteBuffer, WritesIntoTheRoomThenAdvance) {
    char storage[4];
    GrowableByteBuffer buffer(MutableData(storage, sizeof storage));
    buffer.Reserve(6);  // as a DER encoder does with the length it was told
    std::memcpy(buffer.GetWritePosition(), "abcdef", 6);
    buffer.Advance(6);
    EXPECT_EQ(Written(buffer), "abcdef");
    EXPECT_THROW(buffer.Advance(1), DataOverflow);
    EXPECT_EQ(Written(buffer), "abcdef");
}

TEST(BaseGrowableByteBuffer, MovesAgainFromOneHeapBlockToTheNext) {
    char storage[2];
    GrowableByteBuffer buffer(MutableData(storage, sizeof storage));
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        const std::string piece(static_cast<std::size_t>(i + 1), static_cast<char>('a' + i % 26));
        buffer.Write(piece);
        expected += piece;
    }
    EXPECT_TRUE(buffer.IsOnHeap());
    EXPECT_EQ(Written(buffer), expected);
    EXPECT_EQ(storage[0], 'a');  // the first piece was written in place
}

TEST(BaseGrowableByteBuffer, WritingItsOwnBytesSurvivesTheMove) {
    char storage[4];
    GrowableByteBuffer buffer(MutableData(storage, sizeof storage));
    buffer.Write("abc");
    buffer.Write(buffer.GetWritten());  // moves to the heap
    buffer.Write(buffer.GetWritten());  // moves again, out of the block it copies from
    EXPECT_EQ(Written(buffer), "abcabcabcabc");
}

TEST(BaseGrowableByteBuffer, EmptyStorageAndImpossibleSizes) {
    GrowableByteBuffer buffer{MutableData()};
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    buffer.Write("");
    EXPECT_FALSE(buffer.IsOnHeap());
    buffer.Write("x");
    EXPECT_EQ(Written(buffer), "x");
    EXPECT_THROW(buffer.Reserve(static_cast<std::size_t>(-1)), DataOverflow);
    EXPECT_EQ(Written(buffer), "x");
}
