#include "Sharewell/Pipeline/IntegerMaker.h"

#include "Sharewell/Base/CharacterSet.h"

void IntegerMaker::Begin() {
    value_ = 0;
    sawDigit_ = false;
    bad_ = false;
}

void IntegerMaker::Receive(ConstData data) {
    const CharacterSet& whitespace = WhitespaceCharacterSet();
    for (const char* p = data.begin; p != data.end && !bad_; ++p) {
        const char c = *p;
        if (whitespace.Contains(c)) continue;
        if (c < '0' || c > '9') {
            bad_ = true;
            break;
        }
        sawDigit_ = true;
        const std::uint64_t next = std::uint64_t{value_} * 10 + static_cast<std::uint64_t>(c - '0');
        if (next > UINT32_MAX) {
            bad_ = true;
            break;
        }
        value_ = static_cast<std::uint32_t>(next);
    }
}

void IntegerMaker::End() {
    if (sawDigit_ && !bad_ && target_ != nullptr) *target_ = value_;
}
