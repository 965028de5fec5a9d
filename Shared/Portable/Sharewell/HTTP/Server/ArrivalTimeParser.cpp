#include "Sharewell/HTTP/Server/ArrivalTimeParser.h"

#include <algorithm>
#include <cstring>

void ArrivalTimeParser::Feed(ConstData data) {
    const char* next = data.begin;
    while (next < data.end && !broken_) {
        if (!started_) {
            if (*next != 0) {
                broken_ = true;
                return;
            }
            started_ = true;
            ++next;
            receiver_.Begin();
            continue;
        }
        const std::size_t take = std::min<std::size_t>(sizeof partial_ - partialSize_, data.end - next);
        std::memcpy(partial_ + partialSize_, next, take);
        partialSize_ += take;
        next += take;
        if (partialSize_ < sizeof partial_) return;
        partialSize_ = 0;
        const std::uint32_t count = ReadUInt32BigEndian(partial_);
        const std::uint32_t time = ReadUInt32BigEndian(partial_ + 4);
        if (records_ > 0 && time < lastTime_) timeBase_ += std::uint64_t(1) << 32;
        lastTime_ = time;
        receiver_.Receive(offset_, count, timeBase_ + time);
        offset_ += count;
        ++records_;
    }
}
