#include "Sharewell/Difference/DifferenceMaker.h"

#include <algorithm>

void DifferenceMaker::Begin() {
    lengthBytesExpected_ = 0;
    insertedBytesExpected_ = 0;
    target_.Begin();
}

void DifferenceMaker::CompleteOperation() {
    if (length_ > longestOperation_) throw IllFormedDifferenceData();
    switch (code_) {
        case kDifferenceInsert: insertedBytesExpected_ = length_; break;
        case kDifferenceSkip: target_.Skip(length_); break;
        case kDifferenceCopy: target_.Copy(length_); break;
        default: throw IllFormedDifferenceData();
    }
}

void DifferenceMaker::Receive(ConstData data) {
    const char* next = data.begin;
    while (next != data.end) {
        if (insertedBytesExpected_ > 0) {
            const std::size_t run =
                std::min<std::size_t>(static_cast<std::size_t>(data.end - next), insertedBytesExpected_);
            target_.Insert(ConstData(next, run));
            insertedBytesExpected_ -= static_cast<std::uint32_t>(run);
            next += run;
            continue;
        }
        const auto byte = static_cast<unsigned char>(*next++);
        if (lengthBytesExpected_ > 0) {
            length_ |= static_cast<std::uint32_t>(byte) << shift_;
            shift_ += 8;
            if (--lengthBytesExpected_ == 0) CompleteOperation();
            continue;
        }
        code_ = byte & 0xF0u;
        lengthBytesExpected_ = byte & 0x0Fu;
        length_ = 0;
        shift_ = 0;
        if (lengthBytesExpected_ == 0 || lengthBytesExpected_ > 4) {
            lengthBytesExpected_ = 0;
            throw IllFormedDifferenceData();
        }
    }
}

void DifferenceMaker::End() {
    if (!IsBetweenOperations()) throw IllFormedDifferenceData();
    target_.End();
}
