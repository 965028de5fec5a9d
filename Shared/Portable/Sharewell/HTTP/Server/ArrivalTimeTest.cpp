#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "Sharewell/Base/BufferFiller.h"
#include "Sharewell/HTTP/Server/ArrivalTimeParser.h"
#include "Sharewell/HTTP/Server/ArrivalTimeWriter.h"

namespace {

using Record = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;

class RecordingReceiver : public ArrivalTimeReceiver {
public:
    void Begin() override { ++begun; }
    void Receive(std::uint64_t offset, std::uint64_t count, std::uint64_t time) override {
        records.emplace_back(offset, count, time);
    }
    int begun = 0;
    std::vector<Record> records;
};

TEST(SharewellHTTPArrivalTime, WriterProducesTheWireBytes) {
    char storage[64];
    BufferFiller filler(MutableData(storage, sizeof storage));
    ArrivalTimeWriter writer(filler);
    writer.Begin();
    writer.Receive(0, 0x01020304, 0x0A0B0C0D);
    writer.Receive(0x01020304, 0x1'0000'0005ULL, 0x2'0000'0006ULL);  // only the low 32 bits travel
    EXPECT_EQ(filler.GetFilled().ToString(), std::string("\x00"
                                                         "\x01\x02\x03\x04\x0A\x0B\x0C\x0D"
                                                         "\x00\x00\x00\x05\x00\x00\x00\x06",
                                                         17));
    EXPECT_EQ(writer.GetTotal(), 0x01020304ULL + 0x1'0000'0005ULL);
}

TEST(SharewellHTTPArrivalTime, WriteUInt32BigEndianNeedsFourBytes) {
    char storage[6] = {};
    MutableData out(storage, sizeof storage);
    WriteUInt32BigEndian(0xDEADBEEF, out);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(ReadUInt32BigEndian(storage), 0xDEADBEEFu);
    EXPECT_THROW(WriteUInt32BigEndian(1, out), DataTooSmall);
    EXPECT_EQ(out.size(), 2u);
}

// The records come back whole however the bytes are split, with the running
// offset and a clock that wraps at 32 bits.
TEST(SharewellHTTPArrivalTime, ParserRebuildsRecordsFromAnySplit) {
    char storage[128];
    BufferFiller filler(MutableData(storage, sizeof storage));
    ArrivalTimeWriter writer(filler);
    writer.Begin();
    writer.Receive(0, 4096, 1000);
    writer.Receive(4096, 100, 0xFFFFFF00u);
    writer.Receive(4196, 7, 0x10);  // the client's 32-bit clock wrapped
    const std::string wire = filler.GetFilled().ToString();

    for (const std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(8), wire.size()}) {
        SCOPED_TRACE(piece);
        RecordingReceiver receiver;
        ArrivalTimeParser parser(receiver);
        for (std::size_t at = 0; at < wire.size(); at += piece)
            parser.Feed(ConstData(wire.data() + at, std::min(piece, wire.size() - at)));
        EXPECT_FALSE(parser.IsBroken());
        EXPECT_EQ(receiver.begun, 1);
        const std::vector<Record> expected{
            {0, 4096, 1000}, {4096, 100, 0xFFFFFF00u}, {4196, 7, (std::uint64_t(1) << 32) + 0x10}};
        EXPECT_EQ(receiver.records, expected);
    }
}

TEST(SharewellHTTPArrivalTime, ChannelWithoutLeadingZeroIsIgnored) {
    RecordingReceiver receiver;
    ArrivalTimeParser parser(receiver);
    parser.Feed(ConstData(std::string("GET / HTTP/1.1\r\n\r\n")));
    EXPECT_TRUE(parser.IsBroken());
    EXPECT_TRUE(receiver.records.empty());
    parser.Feed(ConstData(std::string(9, '\0')));
    EXPECT_TRUE(receiver.records.empty());
}

}  // namespace
