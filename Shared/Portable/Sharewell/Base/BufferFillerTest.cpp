#include "Sharewell/Base/BufferFiller.h"

#include <gtest/gtest.h>

#include "Sharewell/Base/Exceptions.h"

namespace {

class BufferFillerTest : public ::testing::Test {
protected:
    char storage[8] = {};
    BufferFiller filler{MutableData(storage, sizeof storage)};
};

TEST_F(BufferFillerTest, AppendsWhatItReceives) {
    SendDataToReceiver(filler, "abc");
    filler.Receive("de");
    EXPECT_EQ(filler.GetFilled().view(), "abcde");
    EXPECT_EQ(filler.GetRoom(), 3u);
    EXPECT_EQ(filler.GetFilled().begin, storage);
}

TEST_F(BufferFillerTest, OverflowRaisesAndTakesNothing) {
    filler.Receive("12345");
    EXPECT_THROW(filler.Receive("6789"), DataOverflow);
    EXPECT_EQ(filler.GetFilled().view(), "12345");
    filler.Receive("678");  // exactly fills
    EXPECT_TRUE(filler.IsFull());
    EXPECT_THROW(filler.Receive("x"), DataOverflow);
    EXPECT_NO_THROW(filler.Receive(ConstData()));
}

TEST_F(BufferFillerTest, ConsumeDropsSentBytesAndMakesRoom) {
    filler.Receive("abcdefgh");
    filler.Consume(3);
    EXPECT_EQ(filler.GetFilled().view(), "defgh");
    filler.Receive("123");
    EXPECT_EQ(filler.GetFilled().view(), "defgh123");
    filler.Consume(100);
    EXPECT_EQ(filler.GetFilledSize(), 0u);
    EXPECT_EQ(filler.GetRoom(), 8u);
}

}  // namespace
