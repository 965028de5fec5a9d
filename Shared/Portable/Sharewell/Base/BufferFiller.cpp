#include "Sharewell/Base/BufferFiller.h"

#include <cstring>

#include "Sharewell/Base/Exceptions.h"

BufferFiller::BufferFiller(MutableData buffer) : buffer_(buffer) {}

void BufferFiller::Receive(ConstData data) {
    if (data.size() > GetRoom()) throw DataOverflow();
    if (!data.empty()) std::memcpy(buffer_.begin + filled_, data.begin, data.size());
    filled_ += data.size();
}

void BufferFiller::Consume(std::size_t count) {
    if (count >= filled_) {
        filled_ = 0;
        return;
    }
    std::memmove(buffer_.begin, buffer_.begin + count, filled_ - count);
    filled_ -= count;
}
