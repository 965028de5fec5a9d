#pragma once
// The server side of the back channel: takes the bytes a client sends in
// whatever pieces they arrive, checks the leading 0x00 and hands each whole
// 8-byte record to an ArrivalTimeReceiver with the running byte offset. The
// 32-bit count and time fields are widened here: a time below the previous
// one is taken as the client's 32-bit microsecond clock wrapping around.

#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/HTTP/Server/ArrivalTimeReceiver.h"

class ArrivalTimeParser {
public:
    explicit ArrivalTimeParser(ArrivalTimeReceiver& receiver) : receiver_(receiver) {}

    // Takes all the bytes. After a first byte other than 0x00 the channel is
    // marked broken and everything is ignored.
    void Feed(ConstData data);

    bool IsBroken() const { return broken_; }
    std::uint64_t GetRecordCount() const { return records_; }

private:
    ArrivalTimeReceiver& receiver_;
    bool started_ = false;
    bool broken_ = false;
    char partial_[8] = {};
    std::size_t partialSize_ = 0;
    std::uint64_t offset_ = 0;
    std::uint64_t records_ = 0;
    std::uint32_t lastTime_ = 0;
    std::uint64_t timeBase_ = 0;
};
