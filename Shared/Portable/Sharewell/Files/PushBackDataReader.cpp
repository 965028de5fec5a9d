/*
 * Serves pushed-back bytes ahead of another reader's stream. The buffer fills from its end towards
 * its front, so one index, start_, marks both the free room and the next byte to read: pushing 3
 * bytes into an empty buffer moves it from 1024 to 1021, and reading them moves it back.
 */
#include "Sharewell/Files/PushBackDataReader.h"

#include <algorithm>
#include <cstring>

#include "Sharewell/Base/Exceptions.h"

void PushBackDataReader::PushBack(ConstData data) {
    if (data.size() > start_) {
        throw PushBackBufferOverflow();
    }
    start_ -= data.size();
    if (!data.empty()) {
        std::memmove(buffer_.data() + start_, data.begin, data.size());
    }
}

std::size_t PushBackDataReader::TakePushedBack(MutableData target) {
    const std::size_t count = std::min(target.size(), kCapacity - start_);
    if (count != 0) {
        std::memcpy(target.begin, buffer_.data() + start_, count);
        start_ += count;
    }
    return count;
}

void PushBackDataReader::ReadExactly(MutableData target) {
    const std::size_t taken = TakePushedBack(target);
    if (taken < target.size()) {
        inner_.ReadExactly(MutableData(target.begin + taken, target.end));
    }
}

std::size_t PushBackDataReader::ReadSome(MutableData target) {
    if (start_ < kCapacity) {
        // Does not go on to the inner reader, so the count may be less than asked for though more
        // data follows.
        return TakePushedBack(target);
    }
    return inner_.ReadSome(target);
}
