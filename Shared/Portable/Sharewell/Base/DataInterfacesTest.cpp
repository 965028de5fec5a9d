#include "Sharewell/Base/DataInterfaces.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Collector : public DataReceiver {
public:
    std::string text;
    int receives = 0;
    void Receive(ConstData data) override {
        text.append(data.begin, data.size());
        ++receives;
    }
};

}  // namespace

TEST(BaseDataReceiver, ReceiveAndReturnChainsWrites) {
    Collector collector;
    DataReceiver& receiver = collector;
    DataReceiver& returned = receiver.ReceiveAndReturn("ab").ReceiveAndReturn("").ReceiveAndReturn("cd");
    EXPECT_EQ(&returned, &receiver);
    EXPECT_EQ(collector.text, "abcd");
    EXPECT_EQ(collector.receives, 3);  // an empty range is passed on too
}
